// The integer RGB <-> HSV conversions of the colour lookup volumes and the
// two 32-cubes built from them. Channels run from 0 to 256 (256 is full);
// the hue is in 1/256 degrees, 0 to 92160 (360 degrees).
//
// Cube layout: entry (a, b, c) is at index (a * 32 + b) * 32 + c, so a picks
// the slice, b the row and c the column. Each entry is an X8R8G8B8 pixel.
//
// Contract: the conversions are pure. Each builder fills its cube on its first
// call (thread-safe) and returns the same cube afterwards; it lives until the
// process ends.
#pragma once

#include <cstdint>

constexpr std::int32_t kColorCubeEdge = 32;
constexpr std::int32_t kColorCubeEntries = kColorCubeEdge * kColorCubeEdge * kColorCubeEdge;

// One X8R8G8B8 pixel in memory order.
struct ColorCubeEntry {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t unused;  // always 0
};
static_assert(sizeof(ColorCubeEntry) == 4);

// Grey (the largest channel equal to the smallest, or black) has hue and
// saturation 0.
void RgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& h, std::int32_t& s, std::int32_t& v);
// The hue wraps round at 360 degrees (negative hues too).
void HsvToRgb(std::int32_t h, std::int32_t s, std::int32_t v, std::int32_t& r, std::int32_t& g, std::int32_t& b);

// Slices, rows and columns are red, green and blue; the entry holds hue
// (1/360 of the hue, 0-255), saturation and value in its red, green and blue.
// Null when the memory for it could not be had.
const ColorCubeEntry* BuildRgbToHsvTable();
// Slices are hues from 0 to exactly 360 degrees (the last equals the first),
// rows saturations, columns values; the entry holds red, green and blue.
const ColorCubeEntry* BuildHsvToRgbTable();
