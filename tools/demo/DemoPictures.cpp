/*
 * Computes the demo pictures from formulas, with no image files and no random source. Each painter
 * is a function without state that maps a position to a colour with channels from 0 to 1. Paint
 * samples it over the canvas, averages the samples and rounds them to bytes. DemoStills uses whole
 * pictures, while DemoSlides paints right halves only and fills the left with the marker colour.
 */
#include "tools/demo/DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

Colour Lerp(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb ToRgb(Colour c)
{
    // Rounds, then clamps: 0.5 gives 128 and 1.2 gives 255. The bounds are long because std::clamp
    // needs the type that lround returns.
    auto byte = [](double v) { return std::uint8_t(std::clamp(std::lround(v * 255), 0l, 255l)); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

// x and y from 0 to 1 across the picture, y downward.
using Painter = std::function<Colour(double x, double y)>;

// Four samples at 0.25 and 0.75 of each pixel smooth the edges. Positions are divided by the full
// picture size even when only some columns are painted, so a partial picture is a cut-out, not a
// squeezed one. x0 + width must stay within kDemoWidth.
SkinCanvas Paint(const Painter& painter, int x0 = 0, int width = kDemoWidth)
{
    SkinCanvas canvas(kDemoWidth, kDemoHeight);
    for (int y = 0; y < kDemoHeight; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            Colour sum{0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const Colour c =
                    painter((x + 0.25 + 0.5 * (k & 1)) / kDemoWidth, (y + 0.25 + 0.5 * (k >> 1)) / kDemoHeight);
                sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
            }
            canvas.Blend(x, y, ToRgb(sum), 1);
        }
    return canvas;
}

Colour Rings(double x, double y)
{
    // The factor 1.33 is about 320/240, so distances are in picture heights and the rings come out
    // round. One wave is 2 pi / 60, about 25 pixels.
    const double r = std::hypot((x - 0.5) * 1.33, y - 0.5);
    const double wave = 0.5 + 0.5 * std::cos(r * 60);
    return Lerp(Lerp({0.02, 0.03, 0.08}, {1.0, 0.44, 0.15}, wave * std::exp(-r * 2.5)), {0.2, 0.6, 0.9},
                std::clamp(r - 0.35, 0.0, 1.0) * wave);
}

Colour Stripes(double x, double y)
{
    const double band = std::fmod(x * 6 + y * 3, 1.0);
    const Colour a{0.95, 0.2, 0.35}, b{0.1, 0.85, 0.8}, ground{0.05, 0.04, 0.1};
    // The glow peaks at band 0.5 and is almost zero at 0 and 1, which hides the switch between the
    // two colours at each whole number.
    const double glow = std::exp(-std::pow((band - 0.5) * 9, 2));
    return Lerp(ground, int(x * 6 + y * 3) % 2 ? a : b, glow);
}

Colour Nebula(double x, double y)
{
    const double n = 0.5 + 0.25 * std::sin(x * 9 + std::sin(y * 7) * 2) + 0.25 * std::sin(y * 11 - x * 4);
    Colour c = Lerp({0.02, 0.01, 0.06}, {0.45, 0.12, 0.6}, n * n);
    c = Lerp(c, {0.2, 0.55, 1.0}, std::pow(std::max(0.0, std::sin(x * 5 - y * 3)), 6) * 0.5);
    // Stars on a fixed pseudo-random scatter.
    const double sx = std::floor(x * 80), sy = std::floor(y * 60);
    // The scatter cells are 4 by 4 pixels, so a pixel's four samples share one cell and stars keep
    // hard edges. fmod keeps the sign of the sine, hence the abs below.
    const double h = std::fmod(std::sin(sx * 12.9898 + sy * 78.233) * 43758.5453, 1.0);
    if (std::abs(h) > 0.985)
        c = Lerp(c, {1, 1, 1}, 0.9);
    return c;
}

Colour Horizon(double x, double y)
{
    if (y < 0.55) {
        Colour sky = Lerp({0.1, 0.02, 0.2}, {1.0, 0.35, 0.45}, std::pow(y / 0.55, 1.8));
        const double sun = std::hypot((x - 0.5) * 1.33, y - 0.4);
        // Below the sun's centre, gaps of 0.015 recur every 0.05 of the height, about 4 pixels in
        // 12.
        if (sun < 0.2 && !(y > 0.4 && std::fmod(y * 40, 2.0) < 0.6))
            sky = Lerp({1.0, 0.85, 0.3}, {1.0, 0.3, 0.5}, (y - 0.2) / 0.35);
        return sky;
    }
    // A grid running toward the horizon.
    const double depth = 0.1 / (y - 0.52);
    // Depth is 0.1 / 0.03, about 3.3, at y 0.55 and falls to about 0.2 at the bottom. The divisor
    // cannot reach zero, as this part starts at 0.55. The fade in the last line hides the crowded
    // lines near the horizon.
    const double gx = std::fmod(std::abs((x - 0.5) * depth * 8), 1.0), gy = std::fmod(depth * 2, 1.0);
    const double line = std::max(std::exp(-std::pow(gx * 14, 2)), std::exp(-std::pow(gy * 14, 2)));
    return Lerp({0.05, 0.0, 0.1}, {0.1, 0.9, 1.0}, line * std::min(1.0, (y - 0.55) * 4));
}

Colour Bloom(double x, double y)
{
    Colour c = Lerp({0.02, 0.08, 0.05}, {0.0, 0.02, 0.03}, y);
    const struct {
        double x, y, r;
        Colour colour;
    } bubbles[] = {
        {0.2, 0.3, 0.12, {1.0, 0.7, 0.2}},  {0.45, 0.6, 0.18, {0.3, 0.9, 0.5}}, {0.75, 0.35, 0.1, {0.9, 0.3, 0.3}},
        {0.8, 0.75, 0.14, {0.3, 0.5, 1.0}}, {0.3, 0.8, 0.08, {1.0, 0.9, 0.6}},  {0.6, 0.15, 0.07, {0.7, 1.0, 0.4}},
    };
    for (const auto& b : bubbles) {
        const double d = std::hypot((x - b.x) * 1.33, y - b.y) / b.r;
        // The weight grows from 0.33 at the centre to 0.55 at the rim, so the ground shows
        // through.
        if (d < 1)
            c = Lerp(c, b.colour, 0.55 * (0.6 + 0.4 * d));
    }
    return c;
}

Colour Prism(double x, double y)
{
    const double a = std::atan2(y - 0.5, (x - 0.5) * 1.33);
    // Twelve flat wedges of 30 degrees. An angle of exactly pi gives sector 12, which fmod folds
    // back to the hue of sector 0.
    const double sector = std::floor((a + kPi) / (kPi / 6));
    const double hue = std::fmod(sector / 12 + 0.02, 1.0);
    const double h = hue * 6, f = h - std::floor(h);
    Colour c;
    switch (int(h)) {
    case 0: c = {1, f, 0}; break;
    case 1: c = {1 - f, 1, 0}; break;
    case 2: c = {0, 1, f}; break;
    case 3: c = {0, 1 - f, 1}; break;
    case 4: c = {f, 0, 1}; break;
    default: c = {1, 0, 1 - f};
    }
    const double r = std::hypot((x - 0.5) * 1.33, y - 0.5);
    return Lerp(c, {0.03, 0.03, 0.05}, std::clamp(r * 1.6, 0.0, 0.92));
}

} // namespace

std::vector<DemoPicture> DemoStills()
{
    // DemoBanks picks stills by index, so names handed over in another order would pair them with
    // different effects.
    std::vector<DemoPicture> stills;
    stills.push_back({"Rings.jpg", Paint(Rings)});
    stills.push_back({"Stripes.jpg", Paint(Stripes)});
    stills.push_back({"Nebula.jpg", Paint(Nebula)});
    stills.push_back({"Horizon.jpg", Paint(Horizon)});
    stills.push_back({"Bloom.jpg", Paint(Bloom)});
    stills.push_back({"Prism.jpg", Paint(Prism)});
    return stills;
}

std::vector<DemoPicture> DemoSlides()
{
    const Painter painters[] = {Rings, Nebula, Horizon, Prism};
    std::vector<DemoPicture> slides;
    for (int i = 0; i < 4; ++i) {
        SkinCanvas canvas = Paint(painters[i], kDemoWidth / 2, kDemoWidth / 2);
        canvas.FillRect(0, 0, kDemoWidth / 2, kDemoHeight, kSlideMarker);
        const std::string label = "SLIDE " + std::to_string(i + 1);
        // The dark copy, one pixel right and down, goes first so that the light one lies over it
        // as on a shadow. Both start right of the marker half.
        canvas.Text(kDemoWidth / 2 + 12, kDemoHeight - 26, label, {16, 16, 20}, 2);
        canvas.Text(kDemoWidth / 2 + 11, kDemoHeight - 27, label, {240, 240, 240}, 2);
        slides.push_back({"Slide " + std::to_string(i + 1) + ".png", std::move(canvas)});
    }
    return slides;
}
