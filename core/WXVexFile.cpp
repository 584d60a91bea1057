/*
 * Prints formatted text as UTF-16 and reads a whole file back as wide text. PrintfArgs formats
 * into the member buffer m_format, which successive calls reuse, then hands it to WriteUtf16.
 * ReadAll picks the decoder from the leading byte-order mark and assigns text only on success.
 * Both turn a failed allocation into their failure result.
 */
#include "core/WXVexFile.h"

#include "core/StringService.h"
#include "core/TextConversions.h"

#include <cstring>
#include <limits>
#include <new>

int WXVexFile::PrintfArgs(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    if (!format)
        return 0;
    try {
        m_format.resize(kPrintfBufferSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::size_t length = FormatWideArgs(m_format.data(), kPrintfBufferSize, format, args, count);
    // An empty result writes nothing and returns 0, the same value as a failure.
    if (length == 0)
        return 0;
    return WriteUtf16(m_format.data(), length) ? 1 : 0;
}

namespace {

// UTF-16 units up to the first zero unit, as wide text.
bool DecodeUtf16(const unsigned char* data, std::size_t bytes, bool bigEndian, std::wstring& text)
{
    StringService* service = StringService::Get();
    if (!service)
        return false;
    std::size_t units = 0;
    // Halving drops an odd last byte: 5 bytes give at most 2 units.
    while (units < bytes / 2 && (data[2 * units] | data[2 * units + 1]) != 0)
        ++units;
    if (units == 0) {
        text.clear();
        return true;
    }
    std::wstring out(units, L'\0');
    // Holds the room in bytes before the call and sizes the result after it. One wchar_t per unit
    // is enough, since a surrogate pair never needs more than two.
    std::size_t outBytes = units * sizeof(wchar_t);
    const bool ok = bigEndian ? service->Utf16BeToWide(data, units * 2, out.data(), outBytes)
                              : service->Utf16ToWide(data, units * 2, out.data(), outBytes);
    if (!ok)
        return false;
    out.resize(outBytes / sizeof(wchar_t));
    text = std::move(out);
    return true;
}

} // namespace

bool WXVexFile::ReadAll(std::wstring& text)
{
    if (Seek(0, FromEnd) != 0)
        return false;
    const std::int64_t size = Tell();
    if (size < 0 || Seek(0, FromStart) != 0)
        return false;
    if (size == 0) {
        text.clear();
        return true;
    }
    // Leaves room for the two terminating bytes, so bytes + 2 cannot wrap to a tiny buffer.
    if (static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() - 2)
        return false;
    const auto bytes = static_cast<std::size_t>(size);
    try {
        // Two zero bytes after the data end every text, whatever its encoding.
        std::vector<unsigned char> buffer(bytes + 2, 0);
        // Asks for one item of the full size, so a short read fails as a whole.
        if (Read(buffer.data(), bytes, 1) != 1)
            return false;
        const unsigned char* p = buffer.data();
        if (bytes >= 2 && p[0] == 0xFF && p[1] == 0xFE)
            return DecodeUtf16(p + 2, bytes - 2, false, text);
        if (bytes >= 2 && p[0] == 0xFE && p[1] == 0xFF)
            return DecodeUtf16(p + 2, bytes - 2, true, text);
        if (bytes >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
            if (!StringService::Get())
                return false;
            text = Utf8ToWide(std::string(reinterpret_cast<const char*>(p + 3)));
            return true;
        }
        // Without a mark the bytes are taken as narrow text, up to the first zero byte.
        text = NarrowToWide(std::string(reinterpret_cast<const char*>(p)));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
