// GIF files are rewritten before wxWidgets decodes them. Its decoder writes
// past its code tables when a picture declares an LZW code size above 11,
// writes into a picture of no pixels, and, once a picture's codes end, goes
// on reading at the end of the data block that held the end code, so that
// the bytes of a later data block pass for a picture of their own. None of
// that can be seen from outside without decoding the codes, so the first
// picture is decoded here, by the format's own rules, and written again as a
// GIF file that holds only it: the screen and its colour table as they stand,
// the picture's transparency, its descriptor and colour table, and its
// pixels coded afresh. wxWidgets then reads a file whose every byte we wrote.
//
// giflib would serve for the reading and the writing but not for what the
// rewrite is for: its decoder hands a picture over a line at a time and gives
// up on a line whose codes turn invalid or end early, so a picture cut short
// would lose the pixels read before the damage, which the rewrite keeps
// (Partial); and it would be one more library to ship for a decoder and
// coder of a few hundred lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest picture taken, in pixels (8192 x 8192): the format lets a
// header of a few bytes ask for 65535 x 65535.
constexpr std::uint64_t kMaxGifPixels = 8192ull * 8192ull;

struct GifRewrite {
    enum Outcome {
        Refused,  // not a GIF file, or damaged where no picture can be read; reason says why
        Whole,    // every pixel of the first picture was read
        Partial,  // the picture's data ends early or turns invalid: the pixels read, the rest blank
    };
    Outcome outcome = Refused;
    std::wstring reason;
    std::size_t pixelsRead = 0;
    std::size_t pixels = 0;
};

// Rewrites the GIF file in data into out (replaced); see GifRewrite.
GifRewrite RewriteGif(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);
