/*
 * Splits an address at its first two colons and reads a short all-digit device as an index.
 */
#include "control/ChannelAddress.h"

namespace {

// True for an empty text too, which is how an empty device becomes index 0.
bool AllDigits(const std::wstring& text)
{
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

} // namespace

bool ChannelAddress::Parse(const std::wstring& text, ChannelAddress& out)
{
    const std::size_t first = text.find(L':');
    if (first == std::wstring::npos)
        return false;
    const std::size_t second = text.find(L':', first + 1);
    if (second == std::wstring::npos)
        return false;

    // Filled locally: "midi:0:omni:cc:7" gives kind "midi", index 0 and spec "omni:cc:7".
    ChannelAddress address;
    address.kind = text.substr(0, first);
    address.device = text.substr(first + 1, second - first - 1);
    address.spec = text.substr(second + 1);
    if (address.device.size() <= kMaxIndexDigits && AllDigits(address.device)) {
        address.index = 0;
        for (wchar_t c : address.device)
            address.index = address.index * 10 + (c - L'0');
    }
    out = std::move(address);
    return true;
}
