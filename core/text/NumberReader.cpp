/*
 * Finds the extent of a decimal number at the start of the text by hand, then converts it: doubles
 * through strtod_l on a narrow copy, integers digit by digit. The Try forms do the work and write
 * value only on success; the plain forms hand them a 0 that survives a failure. end is set to text
 * first and moved only on success, so each early return leaves it right.
 */
#include "core/text/NumberReader.h"

#include "core/text/CLocale.h"

#include <cmath>
#include <limits>
#include <stdlib.h>
#include <string>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

const wchar_t* SkipDigits(const wchar_t* p)
{
    while (IsDigit(*p))
        ++p;
    return p;
}

void SetEnd(const wchar_t** end, const wchar_t* at)
{
    if (end)
        *end = at;
}

} // namespace

bool IsNumberBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

bool TryReadFiniteDouble(const wchar_t* text, double& value, const wchar_t** end)
{
    SetEnd(end, text);
    if (!text)
        return false;
    const wchar_t* start = text;
    while (IsNumberBlank(*start))
        ++start;
    const wchar_t* p = start;
    if (*p == L'+' || *p == L'-')
        ++p;
    const wchar_t* digits = p;
    p = SkipDigits(p);
    bool any = p != digits;
    if (*p == L'.') {
        const wchar_t* fraction = p + 1;
        const wchar_t* after = SkipDigits(fraction);
        // A point needs a digit on at least one side: "5." and ".5" are read whole, "." reads
        // nothing.
        if (any || after != fraction) {
            any = true;
            p = after;
        }
    }
    if (!any)
        return false;
    if (*p == L'e' || *p == L'E') {
        const wchar_t* q = p + 1;
        if (*q == L'+' || *q == L'-')
            ++q;
        // For "2e+" no digit follows the sign, so p stays at the 'e' and 2 is read.
        const wchar_t* after = SkipDigits(q);
        if (after != q)
            p = after; // an exponent without digits is not part of the number
    }

    // The span holds only ASCII digits, signs, a point and an 'e', so the C
    // library reads exactly it, in the C locale.
    std::string narrow(static_cast<std::size_t>(p - start), '\0');
    for (std::size_t i = 0; i < narrow.size(); ++i)
        narrow[i] = static_cast<char>(start[i]);
    const double read = strtod_l(narrow.c_str(), nullptr, GetCLocale());
    // Overflow comes back as infinity and is refused; a number too small for a double comes back
    // as zero or nearly so and is accepted.
    if (!std::isfinite(read))
        return false;
    value = read;
    SetEnd(end, p);
    return true;
}

bool TryReadDecimalInt(const wchar_t* text, std::int32_t& value, const wchar_t** end)
{
    SetEnd(end, text);
    if (!text)
        return false;
    const wchar_t* p = text;
    while (IsNumberBlank(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    if (!IsDigit(*p))
        return false;
    // Accumulated as a magnitude; past 2^31 it is out of range either way.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - L'0');
        // Checked after each digit, so magnitude stays below about 2^35 and cannot overflow 64
        // bits however long the run of digits is.
        if (magnitude > limit)
            return false;
    }
    // The limit itself, 2147483648, fits only with a minus sign, as the lowest 32-bit integer.
    if (!negative && magnitude == limit)
        return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    SetEnd(end, p);
    return true;
}

double ReadFiniteDouble(const wchar_t* text, const wchar_t** end)
{
    double value = 0.0;
    TryReadFiniteDouble(text, value, end);
    return value;
}

std::int32_t ReadDecimalInt(const wchar_t* text, const wchar_t** end)
{
    std::int32_t value = 0;
    TryReadDecimalInt(text, value, end);
    return value;
}
