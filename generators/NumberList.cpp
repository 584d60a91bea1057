/*
 * Matches comma-separated numbers against a list of destinations with one template, whose value
 * type picks the ReadOne overload. A number counts as stored before its suffix is checked, so a
 * wrong suffix ends the match without taking that number back.
 */
#include "generators/NumberList.h"

#include "core/text/NumberReader.h"

#include <cmath>

namespace {

// Doubles from here up round to infinity as floats.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

bool ReadOne(const wchar_t* text, float& value, const wchar_t** end)
{
    double read = 0.0;
    // The range is tested before value is written, so a refused number leaves its destination
    // untouched.
    if (!TryReadFiniteDouble(text, read, end) || std::fabs(read) >= kFloatOverflow)
        return false;
    value = static_cast<float>(read);
    return true;
}

bool ReadOne(const wchar_t* text, std::int32_t& value, const wchar_t** end)
{
    return TryReadDecimalInt(text, value, end);
}

template <class T> int ReadList(const std::wstring& text, std::initializer_list<T*> values, const wchar_t* suffix)
{
    const wchar_t* p = text.c_str();
    int stored = 0;
    for (T* value : values) {
        if (stored > 0) {
            if (*p != L',')
                return stored;
            ++p;
        }
        const wchar_t* end = p;
        if (!ReadOne(p, *value, &end))
            return stored;
        ++stored;
        p = end;
        // With the suffix "%", the text "50,60" stores 50 and answers 1: the comma is not the
        // suffix, so 60 is not read.
        for (const wchar_t* s = suffix; *s; ++s, ++p)
            if (*p != *s)
                return stored;
    }
    return stored;
}

} // namespace

int ReadFloats(const std::wstring& text, std::initializer_list<float*> values)
{
    return ReadList(text, values, L"");
}

int ReadInts(const std::wstring& text, std::initializer_list<std::int32_t*> values, const wchar_t* suffix)
{
    return ReadList(text, values, suffix ? suffix : L"");
}
