/*
 * Converts between wide, Latin-1 and UTF-8 text and lowers ASCII letters. The Latin-1 and
 * lower-case functions work character by character on their own. The UTF-8 ones need the installed
 * StringService and go through UTF-16 in both directions, with temporary buffers sized for the
 * worst case. Running out of memory there ends in false or an empty string, not in an exception.
 */
#include "core/text/TextConversions.h"

#include "core/text/StringService.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

void ToLowerCase(wchar_t* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text >= L'A' && *text <= L'Z')
            *text = static_cast<wchar_t>(*text - L'A' + L'a');
}

void ToLowerCase(std::wstring& text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
}

std::string WideToNarrow(const std::wstring& text)
{
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that a negative wchar_t becomes a large value and falls to '?' below
        // instead of passing the test.
        const auto c = static_cast<std::uint32_t>(text[i]);
        out[i] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

std::wstring NarrowToWide(std::string_view text)
{
    std::wstring out(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

bool WideToUtf8(const std::wstring& text, std::string& out)
{
    StringService* service = StringService::Get();
    if (!service)
        return false;
    try {
        // Wide to UTF-16 first: two units at most per character.
        std::vector<unsigned char> utf16(text.size() * 4 + 2);
        std::size_t utf16Bytes = utf16.size();
        if (!service->WideToUtf16(text.data(), text.size() * sizeof(wchar_t), utf16.data(), utf16Bytes))
            return false;
        // A character gives at most two units and a unit at most three bytes, hence 6; the extra
        // byte keeps the buffer from being empty when the text is.
        std::vector<char> utf8(text.size() * 6 + 1);
        std::size_t utf8Bytes = utf8.size();
        if (!service->Utf16ToUtf8(utf16.data(), utf16Bytes, utf8.data(), utf8Bytes))
            return false;
        // Reached only after both conversions succeed, which is what leaves out untouched on
        // failure.
        out.assign(utf8.data(), utf8Bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::wstring Utf8ToWide(std::string_view text)
{
    StringService* service = StringService::Get();
    if (!service || text.empty())
        return {};
    // Slices end before an ASCII byte, which no character's sequence holds,
    // so each slice converts as it would within the whole text.
    constexpr std::size_t kSlice = 1 << 20;
    try {
        std::size_t characters = 0;
        // Counts the bytes that are not continuation bytes (10xxxxxx): C3 A9 counts as one
        // character. It only sizes the reservation, so malformed input does no harm to the result.
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        std::wstring out;
        out.reserve(characters);
        std::vector<unsigned char> utf16;
        std::vector<wchar_t> wide;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = std::min(text.size(), at + kSlice);
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
                ++end;
            const std::string_view slice = text.substr(at, end - at);
            at = end;
            // A UTF-8 byte yields at most one unit of two bytes.
            utf16.resize(slice.size() * 2 + 2);
            std::size_t utf16Bytes = utf16.size();
            // One failed slice discards the slices already converted; the caller gets no partial
            // text.
            if (!service->Utf8ToUtf16(slice.data(), slice.size(), utf16.data(), utf16Bytes))
                return {};
            // There are never more characters than units, so the capacity cannot run out in the
            // call below.
            wide.resize(utf16Bytes / 2 + 1);
            std::size_t wideBytes = wide.size() * sizeof(wchar_t);
            service->Utf16ToWide(utf16.data(), utf16Bytes, wide.data(), wideBytes);
            out.append(wide.data(), wideBytes / sizeof(wchar_t));
        }
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
