// Pictures for running processors off screen: the test inputs the harness
// draws (ramps, a checker, an asymmetric marker), and PNG files in and out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PixelBuffer;

struct HarnessPicture {
    HarnessPicture() = default;
    HarnessPicture(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    // One channel of a pixel: 0 blue, 1 green, 2 red, 3 alpha.
    int Channel(int x, int y, int channel) const { return int(At(x, y) >> (8 * channel) & 0xFF); }

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first
};

namespace HarnessPictures {

// Opaque: red rises from left to right, green from top to bottom, blue falls
// from left to right.
HarnessPicture Ramp(int width, int height);
// A second ramp, for two-picture mixes: red falls from top to bottom, green
// rises from left to right, blue stays at 128, and the alpha rises from 0 at
// the top left corner to 255 at the bottom right one.
HarnessPicture AlphaRamp(int width, int height);
// Opaque squares of `cell` pixels, white where the top left one is.
HarnessPicture Checker(int width, int height, int cell);
// A picture that shows any mirroring or turn: a red block in the top left
// quarter, a green bar along the bottom, a blue dot right of the centre, the
// alpha falling from 255 on the left to 0 on the right.
HarnessPicture Marker(int width, int height);
// One colour everywhere.
HarnessPicture Solid(int width, int height, std::uint32_t argb);
// "ramp", "alpha-ramp", "checker" or "marker" at that size; false for another name.
bool ByName(const std::string& name, int width, int height, HarnessPicture& picture);

} // namespace HarnessPictures

// The picture as 32-bit BGRA rows (PixelKindBgra32).
void CopyToPixelBuffer(const HarnessPicture& picture, PixelBuffer& buffer);
// A BGRA buffer's pixels.
HarnessPicture CopyFromPixelBuffer(const PixelBuffer& buffer);

// RGBA PNG files; false with a message when the file cannot be written or
// read as a picture.
bool WritePng(const HarnessPicture& picture, const std::string& path, std::string& error);
bool ReadPicture(const std::string& path, HarnessPicture& picture, std::string& error);
