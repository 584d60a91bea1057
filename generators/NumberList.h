// The number forms of generator descriptions: one to four floats separated
// by commas ("%f,%f,%f" and the like) and integer pairs ("%d,%d", or
// "%d%%,%d%%" with a suffix). They are matched the way the C formatted input
// functions match them: blanks are skipped only before a number, each
// literal (the suffix, the comma) must follow at once, text after the last
// number is ignored, and a match that stops part-way keeps what it stored.
// Numbers come from the finite C-locale reader, so "inf", "nan" and
// hexadecimal never match; a float beyond the float range or an integer
// beyond 32 bits stops the match.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Reads into the values in order; answers how many were stored. Values after
// the first that does not match are left as they were.
int ReadFloats(const std::wstring& text, std::initializer_list<float*> values);
int ReadInts(const std::wstring& text, std::initializer_list<std::int32_t*> values, const wchar_t* suffix = L"");
