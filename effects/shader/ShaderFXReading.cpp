#include "effects/shader/ShaderFXReading.h"

#include "core/text/CLocale.h"
#include "core/Trace.h"

#include <cmath>
#include <cwchar>
#include <type_traits>

namespace ShaderFXReading {

bool CheckNameLength(const std::wstring& name)
{
    if (name.size() <= kMaxNameLength)
        return true;
    TraceLog(L"Name too long (at most 63 characters): \"%ls\"", name);
    return false;
}

namespace {

template <class T> int ReadList(const wchar_t* text, T* values, int count, const wchar_t* format)
{
    if (!text || count < 1 || count > 3)
        return 0;
    T read[3] = {values[0], count > 1 ? values[1] : T(), count > 2 ? values[2] : T()};
    int found;
    {
        CLocaleScope c;
        found = std::swscanf(text, format, &read[0], &read[1], &read[2]);
    }
    if (found < 1)
        return 0;
    if (found > count)
        found = count;
    for (int i = 0; i < found; ++i) {
        if constexpr (std::is_floating_point_v<T>)
            if (!std::isfinite(read[i]))
                return 0;
        values[i] = read[i];
    }
    return found;
}

} // namespace

int ReadFloats(const wchar_t* text, float* values, int count)
{
    return ReadList(text, values, count, L"%f,%f,%f");
}

int ReadInts(const wchar_t* text, int* values, int count)
{
    return ReadList(text, values, count, L"%d,%d,%d");
}

bool ReadFloat(const wchar_t* text, float& value)
{
    return ReadFloats(text, &value, 1) == 1;
}

int FindKeyword(const wchar_t* text, std::initializer_list<const wchar_t*> words)
{
    if (!text)
        return -1;
    int index = 0;
    for (const wchar_t* word : words) {
        if (std::wcscmp(text, word) == 0)
            return index;
        ++index;
    }
    return -1;
}

bool IsReservedTextureName(const std::wstring& name)
{
    return FindKeyword(name.c_str(), {L"input_visual", L"input_background", L"output", L"input_waveform",
                                      L"input_spectrum", L"reserved_rgb_2_hsv", L"reserved_hsv_2_rgb"}) >= 0;
}

bool IsReservedInputName(const std::wstring& name)
{
    return FindKeyword(name.c_str(), {L"input_visual", L"input_background", L"output", L"reserved_rgb_2_hsv",
                                      L"reserved_hsv_2_rgb"}) >= 0;
}

} // namespace ShaderFXReading
