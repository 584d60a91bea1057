/*
 * Converts between RGB and HSV in integer arithmetic and tabulates both directions over a cube of
 * grid points. Each table builder scales the steps 0 to 31 to the full range, runs the conversion
 * and packs the result into bytes. The cubes are static locals, so a failed allocation is
 * remembered too and later calls go on returning null.
 */
#include "gpu/textures/ColorTables.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr std::int32_t kFullHue = 92160;  // 360 degrees in 1/256 degrees
constexpr std::int32_t kLast = kColorCubeEdge - 1;

// A 0-256 channel as a byte (256 becomes 255).
std::uint8_t ToByte(std::int32_t channel)
{
    return static_cast<std::uint8_t>(((channel * 255) >> 8) & 0xFF);
}

ColorCubeEntry Entry(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    // The entry is in memory order, blue first, hence the reversed arguments.
    return ColorCubeEntry{ToByte(blue), ToByte(green), ToByte(red), 0};
}

template <class Fill> std::unique_ptr<ColorCubeEntry[]> BuildCube(Fill fill)
{
    std::unique_ptr<ColorCubeEntry[]> cube(new (std::nothrow) ColorCubeEntry[kColorCubeEntries]);
    if (!cube)
        return cube;
    for (std::int32_t a = 0; a < kColorCubeEdge; ++a)
        for (std::int32_t b = 0; b < kColorCubeEdge; ++b)
            for (std::int32_t c = 0; c < kColorCubeEdge; ++c)
                cube[(a * kColorCubeEdge + b) * kColorCubeEdge + c] = fill(a, b, c);
    return cube;
}

} // namespace

void RgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& h, std::int32_t& s, std::int32_t& v)
{
    v = std::max({r, g, b});
    const std::int32_t m = std::min({r, g, b});
    // Grey must leave here, since the divisions below are by v and by v - m.
    if (v == 0 || v == m) {
        s = 0;
        h = 0;
        return;
    }
    const std::int32_t d = v - m;
    s = d * 256 / v;
    // f counts 256 per sixth of the circle, centred on 0, 512 or 1024 for red, green or blue as
    // the largest channel. Pure green gives 512 * 60 = 30720, which is 120 degrees.
    std::int32_t f;
    if (r == v)
        f = ((g - b) * 256) / d;
    else if (g == v)
        f = ((b - r) * 256) / d + 512;
    else
        f = ((r - g) * 256) / d + 1024;
    h = f * 60;
    // Red largest with more blue than green falls below 0: (256, 0, 128) gives f = -128 and h =
    // -7680, wrapped to 84480, or 330 degrees.
    if (h < 0)
        h += kFullHue;
}

void HsvToRgb(std::int32_t h, std::int32_t s, std::int32_t v, std::int32_t& r, std::int32_t& g, std::int32_t& b)
{
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // The remainder keeps the sign of h, so a full turn is added and the remainder taken again.
    // The result, 0 to 1535, splits into sectors 0 to 5 and a fraction of 256.
    const std::int32_t hue = ((h % kFullHue) + kFullHue) % kFullHue / 60;
    const std::int32_t sector = hue / 256;
    const std::int32_t fraction = hue % 256;
    // p is the lowest channel, while q falls and t rises across a sector. With s = v = 256 and a
    // fraction of 64, p is 0, q is 192 and t is 64.
    const std::int32_t p = ((256 - s) * v) >> 8;
    const std::int32_t q = ((256 - ((s * fraction) >> 8)) * v) >> 8;
    const std::int32_t t = ((256 - (((256 - fraction) * s) >> 8)) * v) >> 8;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

const ColorCubeEntry* BuildRgbToHsvTable()
{
    static const std::unique_ptr<ColorCubeEntry[]> cube = BuildCube([](std::int32_t a, std::int32_t b, std::int32_t c) {
        std::int32_t h, s, v;
        // Dividing by 31 rather than 32 lets the last step reach exactly 256.
        RgbToHsv(a * 256 / kLast, b * 256 / kLast, c * 256 / kLast, h, s, v);
        // The hue stays below 92160 here, so h / 360 is at most 255.
        return Entry(h / 360, s, v);
    });
    return cube.get();
}

const ColorCubeEntry* BuildHsvToRgbTable()
{
    static const std::unique_ptr<ColorCubeEntry[]> cube = BuildCube([](std::int32_t a, std::int32_t b, std::int32_t c) {
        std::int32_t red, green, blue;
        // Step 31 gives a hue of 92160, which HsvToRgb wraps to 0.
        HsvToRgb(a * kFullHue / kLast, b * 256 / kLast, c * 256 / kLast, red, green, blue);
        return Entry(red, green, blue);
    });
    return cube.get();
}
