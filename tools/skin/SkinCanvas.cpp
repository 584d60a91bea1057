/*
 * A small software rasteriser that keeps a colour and a coverage from 0 to 1 for each pixel.
 * Shapes are described by signed distance functions, negative inside, which Shape and ShadedShape
 * turn into soft-edged coverage; these, the rectangles and the text all end in Blend, which
 * updates both arrays. Later drawing lies over earlier drawing. The export methods read the arrays
 * without changing them and differ in how they treat partial coverage: mixed with the ground, kept
 * as alpha, or cut at one half.
 */
#include "tools/skin/SkinCanvas.h"

#include "tools/skin/SkinFont.h"

#include <wx/palette.h>
#include <wx/quantize.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest integer, halves upwards for positive values, and clamps to 0..255, so
// callers may overshoot: 127.5 becomes 128 and 300 becomes 255.
std::uint8_t Channel(double v)
{
    return std::uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

// Eases from 0 at edge0 to 1 at edge1 with a flat slope at both ends. The edges must differ, as
// their distance is the divisor.
double Smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    // This is the squared length, which is what the projection on the next line divides by. A
    // segment of no length takes t = 0 and is measured as a point.
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

} // namespace

Rgb Mix(Rgb a, Rgb b, double t)
{
    return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t), Channel(a.b + (b.b - a.b) * t)};
}

Rgb Shade(Rgb c, double amount)
{
    // The sign picks the target: 0.1 moves a tenth of the way to white, while -0.3 moves three
    // tenths to black, so a channel of 200 becomes 140.
    return amount >= 0 ? Mix(c, {255, 255, 255}, amount) : Mix(c, {0, 0, 0}, -amount);
}

// Pixels start in the ground colour but with zero coverage, so an untouched canvas counts as empty
// until something is blended or filled.
SkinCanvas::SkinCanvas(int width, int height, Rgb ground)
    : m_width(width), m_height(height), m_ground(ground), m_pixels(std::size_t(width) * height, ground),
      m_coverage(std::size_t(width) * height, 0.0)
{
}

void SkinCanvas::Fill(Rgb c)
{
    std::fill(m_pixels.begin(), m_pixels.end(), c);
    std::fill(m_coverage.begin(), m_coverage.end(), 1.0);
}

// Puts a colour over what is there, weighting the old colour by the coverage that still shows
// through. Half opacity on an empty pixel stores the pure colour with coverage 0.5; a second
// half-opaque layer gives 0.5 + 0.25 = 0.75, two thirds of it new colour. Points off the canvas
// are ignored, so callers need not clip.
void SkinCanvas::Blend(int x, int y, Rgb c, double a)
{
    // Rejecting a <= 0 also keeps `total` above zero for the divisions below.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || a <= 0)
        return;
    a = std::min(a, 1.0);
    const std::size_t i = Index(x, y);
    const double below = m_coverage[i] * (1 - a);
    const double total = a + below;
    const Rgb old = m_pixels[i];
    m_pixels[i] = {Channel((c.r * a + old.r * below) / total), Channel((c.g * a + old.g * below) / total),
                   Channel((c.b * a + old.b * below) / total)};
    m_coverage[i] = total;
}

void SkinCanvas::FillRect(int x, int y, int w, int h, Rgb c, double a)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Blend(i, j, c, a);
}

void SkinCanvas::VerticalGradient(int x, int y, int w, int h, Rgb top, Rgb bottom)
{
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly `bottom`. A single row would divide by
        // zero, so it takes `top`.
        const Rgb c = Mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0.0);
        FillRect(x, y + j, w, 1, c);
    }
}

void SkinCanvas::ShadedShape(double x0, double y0, double x1, double y1,
                             const std::function<double(double, double)>& distance,
                             const std::function<Rgb(double, double)>& colour)
{
    // The box is widened by a pixel because soft edges reach half a pixel past the outline, then
    // clipped to the canvas. It has to enclose the shape, as anything outside it is not drawn.
    const int i0 = std::max(0, int(std::floor(x0)) - 1), i1 = std::min(m_width - 1, int(std::ceil(x1)) + 1);
    const int j0 = std::max(0, int(std::floor(y0)) - 1), j1 = std::min(m_height - 1, int(std::ceil(y1)) + 1);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const double px = i + 0.5, py = j + 0.5;
            // Sampled at the pixel's centre: a centre on the outline gets 0.5, one half a pixel
            // inside gets full coverage, and one half a pixel outside gets none.
            const double a = std::clamp(0.5 - distance(px, py), 0.0, 1.0);
            if (a > 0)
                Blend(i, j, colour(px, py), a);
        }
}

// The same scan as ShadedShape for one flat colour, with the edge coverage multiplied by the
// opacity `a`.
void SkinCanvas::Shape(double x0, double y0, double x1, double y1,
                       const std::function<double(double, double)>& distance, Rgb c, double a)
{
    const int i0 = std::max(0, int(std::floor(x0)) - 1), i1 = std::min(m_width - 1, int(std::ceil(x1)) + 1);
    const int j0 = std::max(0, int(std::floor(y0)) - 1), j1 = std::min(m_height - 1, int(std::ceil(y1)) + 1);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const double cover = std::clamp(0.5 - distance(i + 0.5, j + 0.5), 0.0, 1.0);
            if (cover > 0)
                Blend(i, j, c, cover * a);
        }
}

namespace {

double RoundRectDistance(double px, double py, double x, double y, double w, double h, double r)
{
    const double cx = x + w / 2, cy = y + h / 2;
    // Measures from an inner rectangle shrunk by r on each side, then subtracts r to round the
    // corners. For a 10 by 10 square at the origin with r = 2, the point (10, 5) gives qx = 2 and
    // qy = -3, so 2 + 0 - 2 = 0: on the edge. The radius should not exceed half the shorter side.
    const double qx = std::abs(px - cx) - (w / 2 - r), qy = std::abs(py - cy) - (h / 2 - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

} // namespace

void SkinCanvas::RoundRect(double x, double y, double w, double h, double radius, Rgb c, double a)
{
    Shape(x, y, x + w, y + h, [=](double px, double py) { return RoundRectDistance(px, py, x, y, w, h, radius); }, c, a);
}

void SkinCanvas::RoundRectGradient(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom)
{
    ShadedShape(
        x, y, x + w, y + h, [=](double px, double py) { return RoundRectDistance(px, py, x, y, w, h, radius); },
        [=](double, double py) { return Mix(top, bottom, std::clamp((py - y) / h, 0.0, 1.0)); });
}

void SkinCanvas::Circle(double cx, double cy, double radius, Rgb c, double a)
{
    Shape(cx - radius, cy - radius, cx + radius, cy + radius,
          [=](double px, double py) { return std::hypot(px - cx, py - cy) - radius; }, c, a);
}

void SkinCanvas::Ring(double cx, double cy, double radius, double thickness, Rgb c, double a)
{
    const double outer = radius + thickness / 2;
    // Taking the absolute distance to the centre line makes a band, half the thickness to either
    // side of `radius`.
    Shape(cx - outer, cy - outer, cx + outer, cy + outer,
          [=](double px, double py) { return std::abs(std::hypot(px - cx, py - cy) - radius) - thickness / 2; }, c, a);
}

void SkinCanvas::Line(double x0, double y0, double x1, double y1, double width, Rgb c, double a)
{
    const double r = width / 2;
    // Everything within r of the segment is inside, which gives round ends. The box grows by r to
    // hold them.
    Shape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
          [=](double px, double py) { return SegmentDistance(px, py, x0, y0, x1, y1) - r; }, c, a);
}

void SkinCanvas::Arc(double cx, double cy, double radius, double thickness, double a0, double a1, Rgb c, double a)
{
    const double outer = radius + thickness / 2;
    // Angles are compared with the arc's middle, and std::remainder brings the difference into
    // -pi..pi, so an arc may cross the atan2 seam. For 0 to pi, a pixel at -3pi/4 differs by
    // -5pi/4, wraps to 3pi/4 and lies beyond the half span of pi/2.
    const double mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
    // The two end points serve pixels outside the span: the distance to the nearer one gives the
    // arc round ends.
    const double e0x = cx + radius * std::cos(a0), e0y = cy + radius * std::sin(a0);
    const double e1x = cx + radius * std::cos(a1), e1y = cy + radius * std::sin(a1);
    Shape(cx - outer, cy - outer, cx + outer, cy + outer,
          [=](double px, double py) {
              double angle = std::atan2(py - cy, px - cx) - mid;
              angle = std::remainder(angle, 2 * kPi);
              if (std::abs(angle) <= half)
                  return std::abs(std::hypot(px - cx, py - cy) - radius) - thickness / 2;
              return std::min(std::hypot(px - e0x, py - e0y), std::hypot(px - e1x, py - e1y)) - thickness / 2;
          },
          c, a);
}

void SkinCanvas::Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c, double a)
{
    // The cross product tells the winding, and the sign makes inner distances positive for either
    // corner order. The corners must be distinct, since each side's length is a divisor.
    const double sign = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1 : -1;
    auto side = [sign](double px, double py, double x0, double y0, double x1, double y1) {
        const double dx = x1 - x0, dy = y1 - y0;
        return sign * (dx * (py - y0) - dy * (px - x0)) / std::hypot(dx, dy);
    };
    Shape(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}),
          [=](double px, double py) {
              // The smallest of the three side distances decides, as a point is inside only if it
              // lies within all sides. It is negated because Shape expects negative values inside.
              const double inside = std::min({side(px, py, ax, ay, bx, by), side(px, py, bx, by, cx, cy),
                                              side(px, py, cx, cy, ax, ay)});
              return -inside;
          },
          c, a);
}

int SkinCanvas::TextWidth(const std::string& text, int scale)
{
    // The subtracted column drops the spacing after the last glyph, so centring and right
    // alignment go by the visible text.
    return text.empty() ? 0 : (int(text.size()) * kGlyphAdvance - 1) * scale;
}

int SkinCanvas::Text(int x, int y, const std::string& text, Rgb c, int scale, double a)
{
    // Glyphs are looked up byte by byte, so a multi-byte character would take several cells. In
    // each row 0x10 is the leftmost column and lower bits follow to the right.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const std::uint8_t* rows = PixelGlyph(text[k]);
        const int gx = x + int(k) * kGlyphAdvance * scale;
        if (scale == 1) {
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    if (rows[row] & (0x10 >> col))
                        Blend(gx + col, y + row, c, a);
            continue;
        }
        // Scaled glyphs: the glyph's pixels sampled bilinearly and cut at
        // one half, which rounds the steps of diagonals and curves.
        auto bit = [rows](int col, int row) {
            if (col < 0 || row < 0 || col >= kGlyphWidth || row >= kGlyphHeight)
                return 0.0;
            return rows[row] & (0x10 >> col) ? 1.0 : 0.0;
        };
        // The loops run one glyph pixel beyond the cell on each side, since interpolation spreads
        // past the glyph's border; `bit` reads as 0 there.
        for (int j = -scale; j < (kGlyphHeight + 1) * scale; ++j)
            for (int i = -scale; i < (kGlyphWidth + 1) * scale; ++i) {
                // Maps the output pixel's centre to glyph coordinates in which whole numbers are
                // glyph pixel centres. At scale 4, i = 0 gives u = -0.375, between columns -1 and
                // 0, with weight 0.625 on column 0.
                const double u = (i + 0.5) / scale - 0.5, v = (j + 0.5) / scale - 0.5;
                const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
                const double fu = u - u0, fv = v - v0;
                const double value = (bit(u0, v0) * (1 - fu) + bit(u0 + 1, v0) * fu) * (1 - fv) +
                                     (bit(u0, v0 + 1) * (1 - fu) + bit(u0 + 1, v0 + 1) * fu) * fv;
                // Softens the cut over a range of 1 / scale, about one output pixel on a straight
                // edge: 0.375 to 0.625 at scale 4.
                const double soft = 0.5 / scale;
                const double cover = Smooth(0.5 - soft, 0.5 + soft, value);
                if (cover > 0)
                    Blend(gx + i, y + j, c, cover * a);
            }
    }
    return TextWidth(text, scale);
}

void SkinCanvas::CentredText(int x, int y, int w, int h, const std::string& text, Rgb c, int scale, double a)
{
    // The added 1 puts an odd spare row above the text: with 3 rows to spare it starts 2 down, not
    // 1.
    Text(x + (w - TextWidth(text, scale)) / 2, y + (h - TextHeight(scale) + 1) / 2, text, c, scale, a);
}

wxImage SkinCanvas::Opaque() const
{
    wxImage image(m_width, m_height, false);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // Partly covered pixels are mixed with the ground colour, so soft edges fit a
            // background of that colour.
            const Rgb c = Mix(m_ground, At(x, y), CoverageAt(x, y));
            image.SetRGB(x, y, c.r, c.g, c.b);
        }
    return image;
}

wxImage SkinCanvas::WithAlpha() const
{
    wxImage image(m_width, m_height, false);
    // wxImage has no alpha channel until this call, and SetAlpha needs one. The colours are stored
    // unmixed, leaving the blending to whoever shows the picture.
    image.InitAlpha();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const Rgb c = At(x, y);
            image.SetRGB(x, y, c.r, c.g, c.b);
            image.SetAlpha(x, y, Channel(CoverageAt(x, y) * 255));
        }
    return image;
}

// Works in a fixed order: flatten, reduce the colours, paint the mask, build the palette. Painting
// the mask after the reduction keeps its colour exact, which SetMaskColour relies on.
wxImage SkinCanvas::Indexed(Rgb maskColour) const
{
    wxImage image = Opaque();
    bool masked = false;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            masked = masked || CoverageAt(x, y) < 0.5;
    // One index stays free for the mask colour.
    const unsigned long limit = masked ? 255 : 256;
    // CountColours stops just past the limit, so a larger result means too many colours. Pictures
    // within the limit skip the quantiser and keep their exact colours.
    if (image.CountColours(limit) > limit) {
        wxImage reduced;
        wxQuantize::Quantize(image, reduced, int(limit), nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE);
        image = reduced;
    }
    if (masked) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (CoverageAt(x, y) < 0.5)
                    image.SetRGB(x, y, maskColour.r, maskColour.g, maskColour.b);
        image.SetMaskColour(maskColour.r, maskColour.g, maskColour.b);
    }
    // The GIF writer takes the palette from the image, in a fixed order.
    std::set<std::uint32_t> colours;
    const unsigned char* data = image.GetData();
    for (std::size_t i = 0; i < std::size_t(m_width) * m_height; ++i)
        colours.insert(std::uint32_t(data[3 * i]) << 16 | std::uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2]);
    std::vector<unsigned char> red, green, blue;
    for (std::uint32_t c : colours) {
        red.push_back(std::uint8_t(c >> 16));
        green.push_back(std::uint8_t(c >> 8));
        blue.push_back(std::uint8_t(c));
    }
    image.SetPalette(wxPalette(int(red.size()), red.data(), green.data(), blue.data()));
    return image;
}
