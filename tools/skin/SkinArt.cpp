// The skin's logos, icons and the pictures of the start-up windows.
#include "tools/skin/SkinDrawing.h"
#include "tools/skin/SkinPalette.h"

#include <cmath>

using namespace skin;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The lettering of a wordmark, scaled pixel font with a faint shadow.
void Wordmark(SkinCanvas& c, int x, int y, const std::string& text, int scale, Rgb colour)
{
    // The shadow goes first so that the lettering covers it. Its offset is one pixel at any scale.
    c.Text(x + 1, y + 1, text, kEdge, scale, 0.7);
    c.Text(x, y, text, colour, scale);
}

// The mark takes the first 20 pixels and the name follows. Both are centred as one block, which is
// why 20 is added to the text width before halving.
SkinCanvas CompanyLogo(int w, int h, const std::string& name, bool ring)
{
    SkinCanvas c(w, h, kPanel);
    // A new canvas has zero coverage, which Indexed would turn into the mask colour. Fill sets
    // coverage to one, so the whole logo stays opaque.
    c.Fill(kPanel);
    const int textWidth = SkinCanvas::TextWidth(name, 2);
    const int x = (w - textWidth - 20) / 2;
    // The company's mark: a slanted bar or a ring in the accent.
    if (ring) {
        // Radius 5.2 plus half the thickness reaches 6.5, so the ring spans x + 0.5 to x + 13.5
        // and keeps clear of the name at x + 20.
        c.Ring(x + 7, h / 2.0, 5.2, 2.6, kAccent);
    } else {
        c.Line(x + 3, h / 2.0 + 6, x + 11, h / 2.0 - 6, 3.4, kAccent);
    }
    // The 14 is 7 rows times scale 2, like the 28 for scale 4 in PavoLogo. It must change along
    // with the scale.
    Wordmark(c, x + 20, (h - 14) / 2, name, 2, kText);
    return c;
}

SkinCanvas VersionLabel(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    c.CentredText(0, 0, w, h, "VERSION 1.5", kTextDim);
    return c;
}

SkinCanvas PavoLogo(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    DrawEmblem(c, 20, h / 2.0, 17);
    Wordmark(c, 46, (h - 28) / 2, "PAVO", 4, kText);
    return c;
}

SkinCanvas Sun(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    const double cx = w / 2.0, cy = h / 2.0;
    c.Circle(cx, cy, 3.4, kText);
    // Eight rays, 45 degrees apart. The round ends add 0.75, so each reaches from 4.65 to 7.75 and
    // leaves a gap around the disc of radius 3.4.
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        c.Line(cx + 5.4 * std::cos(a), cy + 5.4 * std::sin(a), cx + 7 * std::cos(a), cy + 7 * std::sin(a), 1.5,
               kText);
    }
    return c;
}

SkinCanvas HalfMoon(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    const double cx = w / 2.0, cy = h / 2.0;
    c.Ring(cx, cy, 6, 1.5, kText);
    // The larger of two signed distances is the overlap of their shapes, here the disc and the
    // half-plane left of cx. The box may end at cx because Shape looks slightly beyond it for the
    // soft edge.
    c.Shape(cx - 6, cy - 6, cx, cy + 6,
            [=](double x, double y) { return std::max(std::hypot(x - cx, y - cy) - 6, x - cx); }, kText);
    return c;
}

SkinCanvas Microphone(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.Fill(kPanel);
    const double cx = w / 2.0;
    c.RoundRect(cx - 3, 1, 6, 9, 3, kText);
    // With y growing downwards, angles 0 to pi trace the lower half, a cradle under the capsule.
    // Its lowest point is 6.5 + 5 = 11.5, where the stand begins.
    c.Arc(cx, 6.5, 5, 1.4, 0, kPi, kText);
    c.Line(cx, 11.5, cx, 14, 1.4, kText);
    c.Line(cx - 3, 14.6, cx + 3, 14.6, 1.4, kText);
    return c;
}

// A tile for the library trees' icons, readable on light and dark trees.
SkinCanvas IconTile(int w, int h)
{
    // Without a Fill the pixels outside the rounded corners keep zero coverage, so they can become
    // transparent.
    SkinCanvas c(w, h, kPanel);
    c.RoundRect(0, 0, w, h, 3, kEdge);
    // Set in by one pixel with a smaller radius, which leaves the edge colour showing as an even
    // border.
    c.RoundRectGradient(1, 1, w - 2, h - 2, 2.2, kRaised, Shade(kRaised, -0.3));
    return c;
}

SkinCanvas EffectsIcon(int w, int h)
{
    SkinCanvas c = IconTile(w, h);
    const double cx = w / 2.0, cy = h / 2.0;
    // A four-pointed sparkle.
    c.Triangle(cx, cy - 6, cx + 1.6, cy, cx - 1.6, cy, kAccent);
    c.Triangle(cx, cy + 6, cx - 1.6, cy, cx + 1.6, cy, kAccent);
    c.Triangle(cx - 6, cy, cx, cy - 1.6, cx, cy + 1.6, kAccent);
    c.Triangle(cx + 6, cy, cx, cy + 1.6, cx, cy - 1.6, kAccent);
    c.Circle(cx + 4, cy - 4, 1, kText);
    return c;
}

SkinCanvas CamerasIcon(int w, int h)
{
    SkinCanvas c = IconTile(w, h);
    // The positions are fixed pixels, not derived from w and h, so only the tile grows with the
    // size. The body ends at 2.5 + 8.5 = 11, where the lens triangle starts.
    c.RoundRect(2.5, 5, 8.5, 7, 1.2, kText);
    c.Triangle(11, 8.5, 14, 5.5, 14, 11.5, kText);
    c.Circle(5.2, 4.2, 1.6, kText);
    c.Circle(8.6, 4.2, 1.6, kText);
    c.Circle(6.8, 8.5, 1.5, kAccent);
    return c;
}

SkinCanvas GeneratorsIcon(int w, int h)
{
    SkinCanvas c = IconTile(w, h);
    double px = 2.5, py = h / 2.0;
    // One sine period in 22 short lines, from x = 2.5 to w - 2.5. The sine is subtracted because y
    // grows downwards, so the wave rises first. The lines' round ends hide the joints.
    for (int i = 1; i <= 22; ++i) {
        const double x = 2.5 + i * (w - 5) / 22.0, y = h / 2.0 - 4 * std::sin((x - 2.5) / (w - 5) * 2 * kPi);
        c.Line(px, py, x, y, 1.6, kAccent);
        px = x;
        py = y;
    }
    return c;
}

SkinCanvas TextsIcon(int w, int h)
{
    SkinCanvas c = IconTile(w, h);
    // A letter T: the bar covers columns 4 to 11 and the stem columns 7 and 8, which centres it.
    // The foot is blended at 0.8 over the stem's last row, 12.
    c.FillRect(4, 3, 8, 2, kText);
    c.FillRect(7, 3, 2, 10, kText);
    c.FillRect(6, 12, 4, 1, kText, 0.8);
    return c;
}

SkinCanvas ProgramIcon(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.RoundRect(0, 0, w, h, 9, kEdge);
    c.RoundRectGradient(1, 1, w - 2, h - 2, 8, Shade(kPanel, 0.08), Shade(kWindow, -0.2));
    // The emblem scales with the width, 0.36 of it as radius, while the corner radii above are
    // fixed.
    DrawEmblem(c, w / 2.0, h / 2.0, w * 0.36);
    return c;
}

// A dark stage with light from above.
void StageGround(SkinCanvas& c, int height)
{
    // The glow is 1 at the top centre and falls off with distance: about 0.22 in the top corners
    // (exp(-1.5)) and 0.11 at the bottom centre (exp(-2.2)). It paints fully opaque pixels, so the
    // rows above `height` need no Fill.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const double dx = (x - c.Width() * 0.5) / c.Width(), dy = double(y) / height;
            const double glow = std::exp(-(dx * dx * 6 + dy * dy * 2.2));
            c.FillRect(x, y, 1, 1, Mix(Shade(kWindow, -0.35), Shade(kPanel, 0.08), glow));
        }
}

SkinCanvas Splash(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    const int strip = 246;
    // The stage covers rows 0 to 245 and the gradient below covers the rest, so together they
    // leave no pixel uncovered. The height has to exceed `strip` for the lower part to appear.
    StageGround(c, strip);
    DrawEmblem(c, 112, 112, 50);
    Wordmark(c, 180, 84, "PAVO", 8, kText);
    c.Text(182, 150, "LIVE VIDEO MIXING", kTextDim, 1);
    c.FillRect(0, strip - 3, w, 3, kAccent);
    // The boot lines are written in black on this light strip.
    c.VerticalGradient(0, strip, w, h - strip, {214, 216, 220}, {188, 191, 197});
    // Subtracting the text width aligns the name to the right with a 15 pixel margin.
    c.Text(w - 15 - SkinCanvas::TextWidth("SORVEX"), h - 14, "SORVEX", {118, 122, 130});
    return c;
}

SkinCanvas Sidebar(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    StageGround(c, h);
    DrawEmblem(c, w / 2.0, 104, 44);
    c.CentredText(0, 172, w, 28, "PAVO", kText, 4);
    c.CentredText(0, 208, w, 10, "LIVE VIDEO", kTextDim);
    c.CentredText(0, 220, w, 10, "MIXING", kTextDim);
    c.FillRect(w / 2 - 16, 246, 32, 2, kAccent);
    c.CentredText(0, h - 24, w, 10, "SORVEX", Shade(kTextDim, -0.25));
    c.FillRect(w - 3, 0, 3, h, kAccent);
    return c;
}

SkinCanvas EffectSmall(int w, int h)
{
    SkinCanvas c(w, h, kPanel);
    c.RoundRect(0, 0, w, h, 3, kEdge, 0.9);
    c.RoundRect(1, 1, w - 2, h - 2, 2.2, kAccent);
    c.CentredText(0, 0, w, h, "FX", Shade(kAccentDeep, -0.6));
    return c;
}

} // namespace

// The ellipses are painted from the largest to the smallest, each covering the middle of the last,
// so their order matters. All sizes are fractions of `radius`: at 50 the body reaches 43 pixels
// sideways and 50 up and down.
void DrawEmblem(SkinCanvas& canvas, double cx, double cy, double radius)
{
    // A feather's eye: an accent body, a ring of the cool hue, a dark
    // pupil with a spark, taller than wide.
    auto ellipse = [&](double rx, double ry, Rgb colour) {
        canvas.Shape(cx - rx, cy - ry, cx + rx, cy + ry,
                     [=](double x, double y) {
                         // d is 1 on the outline, and scaling d - 1 by the shorter radius turns it
                         // into approximate pixels. That is exact along the short axis; along the
                         // long one it reads slightly low, which only softens the edge a little.
                         const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
                         return (d - 1) * std::min(rx, ry);
                     },
                     colour);
    };
    ellipse(radius * 0.86, radius, Shade(kAccentDeep, -0.2));
    ellipse(radius * 0.80, radius * 0.94, kAccent);
    ellipse(radius * 0.60, radius * 0.68, Shade(kCool, 0.1));
    ellipse(radius * 0.44, radius * 0.48, Shade(kCool, -0.45));
    ellipse(radius * 0.30, radius * 0.32, Shade(kWindow, -0.4));
    // The spark never shrinks below a radius of one pixel, a limit that takes hold when `radius`
    // is under 12.5.
    canvas.Circle(cx - radius * 0.1, cy - radius * 0.12, std::max(1.0, radius * 0.08), {240, 240, 240});
}

// The whole name, folder and extension included, selects the drawing, and the size comes from
// `picture`. An unknown name gives nullopt, so the caller can tell it from a blank picture.
std::optional<SkinCanvas> DrawArtPicture(const std::string& name, const SkinPicture& picture)
{
    const int w = picture.width, h = picture.height;
    if (name == "skin/micro.png")
        return Microphone(w, h);
    if (name == "skin/dravon.gif")
        return CompanyLogo(w, h, "DRAVON", true);
    if (name == "skin/sorvex.gif")
        return CompanyLogo(w, h, "SORVEX", false);
    if (name == "skin/version.gif")
        return VersionLabel(w, h);
    if (name == "skin/brightness.gif")
        return Sun(w, h);
    if (name == "skin/contrast.gif")
        return HalfMoon(w, h);
    if (name == "skin/pavo.gif")
        return PavoLogo(w, h);
    if (name == "skin/sidebar.jpg")
        return Sidebar(w, h);
    if (name == "skin/effects.png")
        return EffectsIcon(w, h);
    if (name == "skin/cameras.png")
        return CamerasIcon(w, h);
    if (name == "skin/generators.png")
        return GeneratorsIcon(w, h);
    if (name == "skin/texts.png")
        return TextsIcon(w, h);
    if (name == "splash/image.jpg")
        return Splash(w, h);
    if (name == "pavo_icon.png")
        return ProgramIcon(w, h);
    if (name == "effects/effect_small.png")
        return EffectSmall(w, h);
    return std::nullopt;
}
