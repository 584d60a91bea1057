/*
 * Turns mode numbers into display text by using each number as an index, so the name tables must
 * keep the order of their enums.
 */
#include "engine/CellParams.h"

namespace {

template <std::size_t N> const wchar_t* NameIn(const wchar_t* const (&names)[N], std::int32_t mode)
{
    // The sign is tested before the cast, since a negative mode would become a huge index. With
    // three names, 2 is the last valid mode.
    return mode >= 0 && static_cast<std::size_t>(mode) < N ? names[mode] : L"???";
}

} // namespace

const wchar_t* PlayModeName(std::int32_t mode)
{
    static const wchar_t* const names[] = {L"One Shot", L"Loop", L"Ping Pong"};
    return NameIn(names, mode);
}

const wchar_t* BlendingModeName(std::int32_t mode)
{
    static const wchar_t* const names[] = {L"Copy", L"Addition", L"Substraction", L"Multiply", L"Maximum", L"Minimum"};
    return NameIn(names, mode);
}

const wchar_t* MaskingModeName(std::int32_t mode)
{
    static const wchar_t* const names[] = {L"None", L"Luminance", L"Chrominance"};
    return NameIn(names, mode);
}
