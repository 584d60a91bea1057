// The text family: wide, 8-bit and UTF-8 conversions, locale-free number
// reading and formatting, tokenising and the string service. It uses only the
// top of core/ (Singleton, SimpleList).

// Conversions between wide text, 8-bit text and UTF-8. 8-bit text is
// Latin-1, converted by hand so that the C library's locale plays no part.
#pragma once

#include <string>
#include <string_view>

// Lowers A-Z only, in place.
void ToLowerCase(wchar_t* text);
void ToLowerCase(std::wstring& text);

// Same length; '?' for a character outside Latin-1.
std::string WideToNarrow(const std::wstring& text);
// Same length; each byte is its own character.
std::wstring NarrowToWide(std::string_view text);
// Through the installed string service; false (out unchanged) when it fails
// or no service is installed.
bool WideToUtf8(const std::wstring& text, std::string& out);
// UTF-8 bytes to wide text through the installed string service; invalid
// sequences become U+FFFD. An empty result on an empty input or no service.
// Converted a slice at a time, so that a long text costs little beyond its
// wide form.
std::wstring Utf8ToWide(std::string_view text);
