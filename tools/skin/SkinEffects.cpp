// The effects' thumbnails: one small scene, a sunset over hills, shown as
// each effect changes it, so that the library tells the effects apart at a
// glance.
#include "tools/skin/SkinDrawing.h"
#include "tools/skin/SkinPalette.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The scene's own size. Filters work in these units whatever the size of the picture; Thumbnail
// does the scaling.
constexpr double kW = 64, kH = 48;

// Channels are nominally 0 to 1 but may leave that range while filters add and subtract; Byte
// clamps them at the end.
struct Colour {
    double r, g, b;
};

Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }

Colour Lerp(Colour a, Colour b, double t) { return a * (1 - t) + b * t; }

// The weights add up to 1, so white has a luma of 1.
double Luma(Colour c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Hue 0..1 at full saturation and value.
Colour Hue(double h)
{
    // Taking the fraction first lets callers pass any number. Hue(0.5) gives h = 3 and f = 0,
    // which is {0, 1, 1}, cyan.
    h = (h - std::floor(h)) * 6;
    const double f = h - std::floor(h);
    switch (int(h)) {
    case 0: return {1, f, 0};
    case 1: return {1 - f, 1, 0};
    case 2: return {0, 1, f};
    case 3: return {0, 1 - f, 1};
    case 4: return {f, 0, 1};
    default: return {1, 0, 1 - f};
    }
}

// Unlike fmod, this never leaves a negative result for a positive range: Wrap(-3, 64) is 61.
double Wrap(double v, double range) { return v - std::floor(v / range) * range; }

// The scene, in thumbnail pixels, wrapping round outside it.
Colour Scene(double x, double y)
{
    x = Wrap(x, kW);
    y = Wrap(y, kH);
    const double horizon = 30;
    // Smaller y is higher up. Both sines have equal values at x = 0 and x = kW, so the skyline has
    // no step where the scene wraps.
    const double hill = horizon - 4 - 5 * std::sin(x / kW * 2 * kPi + 0.6) - 2 * std::sin(x / kW * 7 * kPi);
    Colour c;
    if (y < horizon) {
        // The blue reaches purple at about 0.71 of the way down, while the power holds the orange
        // back until near the horizon: halfway down it is only about 0.22.
        const double t = y / horizon;
        c = Lerp(Lerp({0.08, 0.10, 0.32}, {0.62, 0.22, 0.46}, std::min(1.0, t * 1.4)), {1.0, 0.58, 0.22},
                 std::pow(t, 2.2));
    } else {
        // t goes from 0 at the horizon to 1 at the bottom. It darkens the water, narrows the
        // reflection's half-width from 7 to 4 and fades it out.
        const double t = (y - horizon) / (kH - horizon);
        c = Lerp({0.78, 0.34, 0.22}, {0.10, 0.06, 0.16}, std::pow(t, 0.6));
        // The sun's reflection, broken into ripples.
        if (std::abs(x - 40) < 7 - t * 3 && std::fmod(y, 3.0) < 1.6)
            c = Lerp(c, {1.0, 0.86, 0.5}, 0.7 * (1 - t));
    }
    // The disc is solid to a radius of 7.5 and softens over the next pixel; outside it a glow is
    // added, which may push channels above 1.
    const double sun = std::hypot(x - 40, y - 21);
    if (sun < 8.5)
        c = Lerp(c, {1.0, 0.9, 0.55}, std::clamp(8.5 - sun, 0.0, 1.0));
    else
        c = c + Colour{0.25, 0.12, 0.02} * std::exp(-(sun - 8.5) / 6);
    // The hills come last so that they cover sky, sun and glow. They reach one pixel past the
    // horizon, over the seam with the water.
    if (y > hill && y < horizon + 1)
        c = Lerp({0.07, 0.05, 0.12}, {0.14, 0.08, 0.16}, (y - hill) / 12);
    return c;
}

using Filter = std::function<Colour(double, double)>;

// Ten equal samples reach 10.8 pixels to the left, so bright parts smear to the right.
Colour Blur(double x, double y)
{
    Colour sum{};
    for (int k = 0; k < 10; ++k)
        sum = sum + Scene(x - k * 1.2, y) * (1.0 / 10);
    return sum;
}

Colour Invert(double x, double y)
{
    const Colour c = Scene(x, y);
    return {1 - c.r, 1 - c.g, 1 - c.b};
}

Colour Strips(double x, double y)
{
    const int strip = int(x / 8);
    // Even and odd strips shift in opposite directions, and adding the strip's number makes all
    // eight offsets differ: -7, 8, -5, 10 and so on. Scene wraps the rows that run out.
    return Scene(x, y + (strip % 2 ? 7 : -7) + strip);
}

Colour RgbCycle(double x, double y)
{
    const Colour c = Scene(x, y);
    return x < kW / 2 ? Colour{c.b, c.r, c.g} : Colour{c.g, c.b, c.r};
}

Colour Strobe(double x, double y)
{
    const Colour c = Scene(x, y);
    // Slanted bands, 12 units lit and 12 plain measured along x.
    const double flash = std::fmod(x + y * 0.6, 24.0) < 12 ? 0.75 : 0.0;
    return Lerp(c, {1, 1, 1}, flash);
}

Colour Tiling(double x, double y)
{
    // Doubling the coordinates makes Scene wrap into two by two copies; the dark lines lie on
    // their seams at multiples of 32 and 24.
    return Scene(x * 2, y * 2) * (std::fmod(x, 32) < 0.9 || std::fmod(y, 24) < 0.9 ? 0.2 : 1.0);
}

Colour Twirl(double x, double y)
{
    const double cx = kW / 2, cy = kH / 2, dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
    // The turn is 2.6 radians at the centre, 1.3 at r = 15 and none from r = 30 on, so the corners
    // keep the plain scene.
    const double turn = 2.6 * std::max(0.0, 1 - r / 30);
    const double a = std::atan2(dy, dx) + turn;
    return Lerp(Scene(cx + r * std::cos(a), cy + r * std::sin(a)), Scene(x, y), 0.15);
}

Colour RotoZoom(double x, double y)
{
    // The zoom multiplies the sampling offsets, so 1.5 makes the scene smaller, and its wrapped
    // copies fill the margins.
    const double cx = kW / 2, cy = kH / 2, a = 0.45, zoom = 1.5;
    const double dx = (x - cx) * zoom, dy = (y - cy) * zoom;
    return Scene(cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a));
}

Colour Kaleido(double x, double y)
{
    const double cx = kW / 2, cy = kH / 2, dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
    const double sector = kPi / 3;
    // Each direction is folded into one 60 degree sector and then mirrored about its middle, so 50
    // degrees reads the same as 10 and neighbouring wedges meet without a seam. The samples are
    // taken around (40, 24), near the sun.
    double a = Wrap(std::atan2(dy, dx), sector);
    if (a > sector / 2)
        a = sector - a;
    return Scene(40 + r * std::cos(a + 1.2) * 1.2, 24 + r * std::sin(a + 1.2) * 1.2);
}

Colour SplitScroll(double x, double y)
{
    // Sampling 16 to the right moves the upper half's picture left; the lower half goes the other
    // way.
    const Colour c = y < kH / 2 ? Scene(x + 16, y) : Scene(x - 16, y);
    return c * (std::abs(y - kH / 2) < 0.6 ? 0.2 : 1.0);
}

Colour Irisation(double x, double y)
{
    const Colour c = Scene(x, y);
    // Brightness picks the hue, and x / 90 lets it drift across the picture. Sums above 1 are fine
    // because Hue wraps.
    return Lerp(c, Hue(Luma(c) * 1.6 + x / 90), 0.55);
}

Colour Mirror(double x, double y)
{
    // The right half is the one kept, as it holds the sun at x = 40; its reflection appears at 24.
    return Scene(x > kW / 2 ? x : kW - x, y);
}

Colour Quake(double x, double y)
{
    // Rows move in bands of four, each sideways by up to 6 pixels, with a small vertical ripple on
    // top.
    const double band = std::floor(y / 4);
    return Scene(x + 6 * std::sin(band * 2.7), y + 1.5 * std::sin(x * 0.3 + band));
}

Colour Larsen(double x, double y)
{
    // The picture fed back into itself, smaller each time.
    double cx = kW / 2, cy = kH / 2, scale = 1;
    Colour c = Scene(x, y);
    for (int k = 1; k <= 3; ++k) {
        scale *= 0.62;
        // This maps the pixel back into copy k, whose scales are 0.62, about 0.38 and about 0.24.
        // The outer 2 units of a copy become its pale frame, and since the copies go from large to
        // small, each lies over the one before.
        const double u = (x - cx) / scale + cx, v = (y - cy) / scale + cy;
        if (u > 2 && u < kW - 2 && v > 2 && v < kH - 2)
            c = Lerp(c, Scene(u, v) + Colour{0.1 * k, 0.04, 0.1}, 0.75);
        else if (u > 0 && u < kW && v > 0 && v < kH)
            c = {0.95, 0.9, 0.85};
    }
    return c;
}

Colour Comic(double x, double y)
{
    auto poster = [](Colour c) {
        // Rounds to the four levels 0, 1/3, 2/3 and 1. The clamp comes first because the glow can
        // exceed 1.
        auto level = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 3) / 3; };
        return Colour{level(c.r), level(c.g), level(c.b)};
    };
    const Colour c = Scene(x, y);
    // Ink is drawn where brightness jumps toward the right or lower neighbour.
    const double edge = std::abs(Luma(Scene(x + 1, y)) - Luma(c)) + std::abs(Luma(Scene(x, y + 1)) - Luma(c));
    return edge > 0.09 ? Colour{0.05, 0.04, 0.06} : poster(c);
}

Colour Contrast(double x, double y)
{
    const Colour c = Scene(x, y);
    // Values up to 0.25 become black and those above about 0.7 become full, with 0.5 landing at
    // 0.55.
    auto stretch = [](double v) { return std::clamp((v - 0.5) * 2.2 + 0.55, 0.0, 1.0); };
    return {stretch(c.r), stretch(c.g), stretch(c.b)};
}

Colour SwingTile(double x, double y)
{
    const double cx = kW / 2, cy = kH / 2, a = -0.3;
    const double dx = x - cx, dy = y - cy;
    // u and v are the pixel's place in the turned tile, which is 36 by 26 with a border of 1.2.
    // Scaled by 1.7 the inside reaches about 28.6 by 20.1 from the centre, so it shows one scene
    // without wrapping.
    const double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
    if (std::abs(u) < 18 && std::abs(v) < 13)
        return (std::abs(u) > 16.8 || std::abs(v) > 11.8) ? Colour{0.95, 0.95, 0.95}
                                                            : Scene(u * 1.7 + cx, v * 1.7 + cy);
    return Scene(x, y) * 0.35;
}

// A spinning cube's edges with their fading trail over a dark ground.
Colour TrailCube(double x, double y)
{
    Colour c = Lerp({0.03, 0.03, 0.06}, {0.10, 0.05, 0.14}, y / kH);
    // Clamping t keeps the nearest point between the two ends, so distances beyond an end are
    // measured to that end.
    auto segmentDistance = [](double px, double py, double ax, double ay, double bx, double by) {
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(px - ax - t * dx, py - ay - t * dy);
    };
    // Corner numbers hold x, y and z in bits 0, 1 and 2, as the loop below reads them; each edge
    // joins two corners that differ in one bit.
    static const int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                      {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // The oldest echo is drawn first so that the cube itself, echo 0, ends on top. Each echo is
    // turned 0.22 further and sits 4 pixels more to the right.
    for (int echo = 4; echo >= 0; --echo) {
        const double spin = 0.6 + echo * 0.22, tilt = 0.5;
        double px[8], py[8];
        for (int i = 0; i < 8; ++i) {
            const double vx = i & 1 ? 1 : -1, vy = i & 2 ? 1 : -1, vz = i & 4 ? 1 : -1;
            const double x1 = vx * std::cos(spin) - vz * std::sin(spin), z1 = vx * std::sin(spin) + vz * std::cos(spin);
            const double y1 = vy * std::cos(tilt) - z1 * std::sin(tilt);
            px[i] = kW / 2 + 4 * echo + x1 * 11;
            py[i] = kH / 2 + y1 * 11;
        }
        double d = 1e9;
        for (const auto& e : kEdges)
            d = std::min(d, segmentDistance(x, y, px[e[0]], py[e[0]], px[e[1]], py[e[1]]));
        // The line is solid to 0.2 from the edge and gone at 1.2. Echoes weaken from 0.45 to about
        // 0.11.
        const double line = std::clamp(1.2 - d, 0.0, 1.0) * (echo == 0 ? 1.0 : 0.45 / echo);
        c = Lerp(c, echo == 0 ? Colour{1.0, 0.62, 0.3} : Colour{0.45, 0.7, 1.0}, line);
    }
    return c;
}

Colour WarmTint(double x, double y)
{
    const Colour c = Scene(x, y);
    const double l = Luma(c);
    // The tint follows the brightness, with 0.1 added so that dark parts turn warm too.
    return Lerp(c, Colour{1.0, 0.72, 0.36} * (l * 1.3 + 0.1), 0.6);
}

// A key has to match the table's file name exactly, spaces and capitals included, or
// DrawEffectPicture finds no filter for it.
const std::map<std::string, Filter> kThumbnails = {
    {"Motion Blur", Blur},       {"Invert", Invert},        {"Strips", Strips},
    {"RGB Cycle", RgbCycle},     {"Stroboscope", Strobe},   {"Tiling", Tiling},
    {"Twirl Feedback", Twirl},   {"RotoZoom", RotoZoom},    {"Kaleido", Kaleido},
    {"Split Scrolling", SplitScroll}, {"Irisation", Irisation}, {"Mirror", Mirror},
    {"EarthQuake", Quake},       {"Larsen", Larsen},        {"Comic", Comic},
    {"Contrast", Contrast},      {"Swing Tile", SwingTile}, {"Trail Cube", TrailCube},
    {"Warm Tint", WarmTint},
};

std::uint8_t Byte(double v)
{
    // The long literals match the type that lround returns, since clamp takes one type for all
    // three arguments.
    return std::uint8_t(std::clamp(std::lround(v * 255), 0l, 255l));
}

SkinCanvas Thumbnail(const Filter& filter, int w, int h)
{
    SkinCanvas c(w, h);
    const double sx = kW / w, sy = kH / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four samples a pixel, for smooth edges.
            Colour sum{};
            // Bit 0 of k picks the left or right sample and bit 1 the upper or lower one, at a
            // quarter and three quarters of the pixel.
            for (int k = 0; k < 4; ++k)
                sum = sum + filter((x + 0.25 + 0.5 * (k & 1)) * sx, (y + 0.25 + 0.5 * (k >> 1)) * sy) * 0.25;
            c.Blend(x, y, {Byte(sum.r), Byte(sum.g), Byte(sum.b)}, 1);
        }
    // A thin frame keeps thumbnails apart in a list.
    for (int x = 0; x < w; ++x) {
        c.Blend(x, 0, skin::kEdge, 0.6);
        c.Blend(x, h - 1, skin::kEdge, 0.6);
    }
    // Starts at 1 and stops before the last row because the corners are already framed; blending
    // them twice would make them darker.
    for (int y = 1; y < h - 1; ++y) {
        c.Blend(0, y, skin::kEdge, 0.6);
        c.Blend(w - 1, y, skin::kEdge, 0.6);
    }
    return c;
}

} // namespace

std::optional<SkinCanvas> DrawEffectPicture(const std::string& name, const SkinPicture& picture)
{
    const std::string prefix = "effects/", suffix = ".jpg";
    // The length test comes before the suffix test, so the subtraction there cannot go below zero
    // and prefix and suffix cannot overlap.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    // For "effects/Invert.jpg", 18 characters less 8 and 4 leave the 6 of "Invert".
    const auto found = kThumbnails.find(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    if (found == kThumbnails.end())
        return std::nullopt;
    return Thumbnail(found->second, picture.width, picture.height);
}
