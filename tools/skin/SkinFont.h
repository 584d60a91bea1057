// The skin tools' pixel font: 5 by 7 glyphs for capitals, digits and a few
// signs, each row a 5-bit pattern with the left column in the high bit.
#pragma once

#include <cstdint>

// The rows of the glyph for c (lower case is drawn as capitals); a blank
// glyph for a character the font lacks.
const std::uint8_t* PixelGlyph(char c);

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;
