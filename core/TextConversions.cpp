/*
 * Converts texts between wide, 8-bit and UTF-8 forms and lower-cases them. Lower-casing and the
 * 8-bit conversions work character by character, while UTF-8 passes through a UTF-16 buffer in two
 * StringService calls.
 */
#include "core/TextConversions.h"

#include "core/StringService.h"

#include <cstdint>
#include <vector>

// Changes A to Z only, whatever the locale; accented letters stay as they are.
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
        // Compared unsigned, as wchar_t may be signed. Code 0xE9 is kept as one byte; 0x20AC
        // becomes '?'.
        const auto c = static_cast<std::uint32_t>(text[i]);
        out[i] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

std::wstring NarrowToWide(const std::string& text)
{
    std::wstring out(text.size(), L'\0');
    // Without the unsigned cast, bytes from 0x80 up could turn negative and widen to wrong
    // characters.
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
        // Goes in as the buffer's capacity and comes back as the bytes written, which the next
        // step takes as its input length.
        std::size_t utf16Bytes = utf16.size();
        if (!service->WideToUtf16(text.data(), text.size() * sizeof(wchar_t), utf16.data(), utf16Bytes))
            return false;
        // UTF-8 needs at most four bytes a character, so six leave room; the extra one keeps the
        // buffer non-empty for an empty text.
        std::vector<char> utf8(text.size() * 6 + 1);
        std::size_t utf8Bytes = utf8.size();
        if (!service->Utf16ToUtf8(utf16.data(), utf16Bytes, utf8.data(), utf8Bytes))
            return false;
        out.assign(utf8.data(), utf8Bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// An empty result can mean an empty text, no service or a failed conversion.
std::wstring Utf8ToWide(const std::string& text)
{
    StringService* service = StringService::Get();
    if (!service || text.empty())
        return {};
    try {
        // A UTF-8 byte never yields more than one two-byte UTF-16 unit: 5 bytes of text get a
        // buffer of 12.
        std::vector<unsigned char> utf16(text.size() * 2 + 2);
        std::size_t utf16Bytes = utf16.size();
        if (!service->Utf8ToUtf16(text.data(), text.size(), utf16.data(), utf16Bytes))
            return {};
        std::vector<wchar_t> wide(utf16Bytes / 2 + 1);
        std::size_t wideBytes = wide.size() * sizeof(wchar_t);
        service->Utf16ToWide(utf16.data(), utf16Bytes, wide.data(), wideBytes);
        return std::wstring(wide.data(), wideBytes / sizeof(wchar_t));
    } catch (const std::bad_alloc&) {
        return {};
    }
}
