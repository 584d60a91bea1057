// Numbers read from files (projects, preferences, generator descriptions):
// decimal text in the C locale whatever the process locale is, and never a
// value that is not finite. A reader takes leading blanks (space, tab, line
// breaks, vertical tab, form feed), an optional sign and decimal digits;
// doubles also take a point and an exponent. Hexadecimal and octal forms are
// not recognised: "0x10" reads 0 and stops at the 'x', "010" reads 10.
// Text without a leading number, "nan", "inf" and a value out of range
// ("1e999" for doubles, "99999999999" for integers) read nothing. Callers
// clamp to their own ranges. No state; callable from any thread.
#pragma once

#include <cstdint>

// The value read, or 0 when nothing was read. end, when given, gets the first
// character after the number, or text itself when nothing was read.
double ReadFiniteDouble(const wchar_t* text, const wchar_t** end = nullptr);
std::int32_t ReadDecimalInt(const wchar_t* text, const wchar_t** end = nullptr);

// The same readers for callers that must tell "0" from no number: true when a
// number was read, which is then stored in value; false leaves value as it
// was. end gets what the forms above give.
bool TryReadFiniteDouble(const wchar_t* text, double& value, const wchar_t** end = nullptr);
bool TryReadDecimalInt(const wchar_t* text, std::int32_t& value, const wchar_t** end = nullptr);

// The blanks the readers skip before a number: those of the C locale.
bool IsNumberBlank(wchar_t c);
