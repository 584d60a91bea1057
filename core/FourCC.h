// Four-character ids name services, devices and variables. An id is a 32-bit
// integer whose bytes, from the lowest, are the four ASCII characters in
// reading order: "VISS" is 0x53534956. A blank is a character like any other
// ("BMP " is three letters and a blank). Ids compare as integers.
//
// Write ids as MakeFourCC("VISS"), never as the multi-character literal 'VISS':
// g++ packs those with the first character in the highest byte.
#pragma once

#include <cstdint>
#include <string>

using FourCC = std::uint32_t;

constexpr FourCC MakeFourCC(const char (&text)[5])
{
    return static_cast<FourCC>(static_cast<unsigned char>(text[0])) |
           static_cast<FourCC>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<FourCC>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<FourCC>(static_cast<unsigned char>(text[3])) << 24;
}

// The four characters in reading order, for traces and messages.
inline std::wstring FourCCToString(FourCC id)
{
    std::wstring text(4, L' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<wchar_t>((id >> (8 * i)) & 0xFF);
    return text;
}
