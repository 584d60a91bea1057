// A picture being drawn by the build-time skin tools: colour with coverage
// per pixel, shapes drawn antialiased from their signed distance, and the
// conversions to the images that the skin files are written from.
#pragma once

#include <wx/image.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

constexpr bool operator==(Rgb a, Rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// a to b by t (0..1).
Rgb Mix(Rgb a, Rgb b, double t);
// The colour made lighter (amount > 0) toward white or darker toward black.
Rgb Shade(Rgb c, double amount);

class SkinCanvas {
public:
    // Every pixel transparent, with the colour of `ground` underneath.
    SkinCanvas(int width, int height, Rgb ground = {});

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Fills everything, opaque.
    void Fill(Rgb c);
    // Lays colour c over pixel (x, y) with coverage a (0..1).
    void Blend(int x, int y, Rgb c, double a);
    void FillRect(int x, int y, int w, int h, Rgb c, double a = 1);
    // Top colour to bottom colour over the rectangle.
    void VerticalGradient(int x, int y, int w, int h, Rgb top, Rgb bottom);

    // A shape given by its signed distance in pixels (negative inside) at
    // the pixel centres; only the box (x0, y0)-(x1, y1) is visited.
    void Shape(double x0, double y0, double x1, double y1, const std::function<double(double, double)>& distance,
               Rgb c, double a = 1);
    // The same with a colour of its own per pixel.
    void ShadedShape(double x0, double y0, double x1, double y1, const std::function<double(double, double)>& distance,
                     const std::function<Rgb(double, double)>& colour);
    void RoundRect(double x, double y, double w, double h, double radius, Rgb c, double a = 1);
    // A round rectangle shaded from top to bottom.
    void RoundRectGradient(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom);
    void Circle(double cx, double cy, double radius, Rgb c, double a = 1);
    void Ring(double cx, double cy, double radius, double thickness, Rgb c, double a = 1);
    // A stroke of the given width between two points, with round ends.
    void Line(double x0, double y0, double x1, double y1, double width, Rgb c, double a = 1);
    // An arc of a ring from angle a0 to a1 (radians, 0 to the right, counted
    // clockwise on screen), with round ends.
    void Arc(double cx, double cy, double radius, double thickness, double a0, double a1, Rgb c, double a = 1);
    // A filled triangle.
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c, double a = 1);

    // Text of the tool's pixel font: crisp at scale 1 (5 by 7 glyphs, one
    // column apart), smoothed when scaled. Returns the width drawn.
    int Text(int x, int y, const std::string& text, Rgb c, int scale = 1, double a = 1);
    static int TextWidth(const std::string& text, int scale = 1);
    static int TextHeight(int scale = 1) { return 7 * scale; }
    // Text centred in the box.
    void CentredText(int x, int y, int w, int h, const std::string& text, Rgb c, int scale = 1, double a = 1);

    Rgb At(int x, int y) const { return m_pixels[Index(x, y)]; }
    double CoverageAt(int x, int y) const { return m_coverage[Index(x, y)]; }
    // An opaque image: transparent parts show the ground colour.
    wxImage Opaque() const;
    // An image with an alpha channel from the coverage.
    wxImage WithAlpha() const;
    // An image for a GIF: at most 256 colours, pixels less than half covered
    // becoming the mask colour; no mask when every pixel is covered.
    wxImage Indexed(Rgb maskColour) const;

private:
    std::size_t Index(int x, int y) const { return std::size_t(y) * m_width + x; }

    int m_width, m_height;
    Rgb m_ground;
    std::vector<Rgb> m_pixels;
    std::vector<double> m_coverage;
};
