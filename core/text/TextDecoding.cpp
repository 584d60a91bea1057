/*
 * Picks a decoder by the byte-order mark and ends the text at the first zero unit. UTF-16 of
 * either order goes through DecodeUtf16 and the string service, UTF-8 through Utf8ToWide, and
 * unmarked bytes through NarrowToWide, which needs no service.
 */
#include "core/text/TextDecoding.h"

#include "core/text/StringService.h"
#include "core/text/TextConversions.h"

#include <cstring>
#include <string_view>

namespace {

// UTF-16 units up to the first zero unit, as wide text.
bool DecodeUtf16(const unsigned char* data, std::size_t bytes, bool bigEndian, std::wstring& text)
{
    StringService* service = StringService::Get();
    if (!service)
        return false;
    std::size_t units = 0;
    // Both bytes must be zero to end the text, whatever the byte order: 00 41 is a character, 00
    // 00 the end. Halving bytes drops an odd last one.
    while (units < bytes / 2 && (data[2 * units] | data[2 * units + 1]) != 0)
        ++units;
    if (units == 0) {
        text.clear();
        return true;
    }
    std::wstring out(units, L'\0');
    std::size_t outBytes = units * sizeof(wchar_t);
    const bool ok = bigEndian ? service->Utf16BeToWide(data, units * 2, out.data(), outBytes)
                              : service->Utf16ToWide(data, units * 2, out.data(), outBytes);
    if (!ok)
        return false;
    // Surrogate pairs shrink to one character, so the result may be shorter than the unit count.
    out.resize(outBytes / sizeof(wchar_t));
    text = std::move(out);
    return true;
}

// The bytes up to the first zero byte or the end of the block.
std::string_view UpToZero(const unsigned char* data, std::size_t bytes)
{
    const void* zero = std::memchr(data, 0, bytes);
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - data) : bytes;
    return std::string_view(reinterpret_cast<const char*>(data), length);
}

} // namespace

bool DecodeTextBytes(const unsigned char* data, std::size_t bytes, std::wstring& text)
{
    if (!data || bytes == 0) {
        text.clear();
        return true;
    }
    if (bytes >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return DecodeUtf16(data + 2, bytes - 2, false, text);
    if (bytes >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return DecodeUtf16(data + 2, bytes - 2, true, text);
    if (bytes >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        // Utf8ToWide returns an empty string without a service too, so that case is told apart
        // from empty text here.
        if (!StringService::Get())
            return false;
        text = Utf8ToWide(UpToZero(data + 3, bytes - 3));
        return true;
    }
    text = NarrowToWide(UpToZero(data, bytes));
    return true;
}
