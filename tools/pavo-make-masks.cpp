// pavo-make-masks OUTDIR: draws the four pictures of the mask transitions as
// JPEG files into OUTDIR (made when missing): circle_mask.jpg,
// smooth_circle_mask.jpg, rectangle_mask.jpg and smooth_rectangle_mask.jpg.
// Each is white inside and black outside; the disc's diameter and the
// rectangle's sides span the picture but for a thin black frame, which the
// transition repeats beyond the mask's edge, so that only the shape shows
// the mixed picture. The smooth ones fade from white to black over a band
// inside the shape's edge. The build runs it into the build folder's
// res/bitmaps/transition.
#include "tools/PictureTool.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

const char kUsage[] =
    "usage: pavo-make-masks OUTDIR\n"
    "Writes the mask transitions' pictures circle_mask.jpg, smooth_circle_mask.jpg,\n"
    "rectangle_mask.jpg and smooth_rectangle_mask.jpg into OUTDIR.\n";

constexpr int kSide = 256;
// Black pixels all round, more than the JPEG ringing reaches.
constexpr double kFrame = 4;
// Width of the smooth masks' fade, in pixels.
constexpr double kSoftBand = 40;

// How far inside the shape a pixel centre lies (negative outside).
double InsideCircle(double x, double y)
{
    const double centre = kSide / 2.0;
    return kSide / 2.0 - kFrame - std::hypot(x - centre, y - centre);
}

double InsideRectangle(double x, double y)
{
    const double toSide = std::min(std::min(x, kSide - x), std::min(y, kSide - y));
    return toSide - kFrame;
}

// White inside, black outside; `band` pixels of fade inside the edge, or a
// one-pixel edge for the hard masks.
unsigned char Value(double inside, double band)
{
    const double v = std::clamp(inside / band + (band > 1 ? 0.0 : 0.5), 0.0, 1.0);
    // A smooth fade eases in and out rather than bending sharply at its ends.
    const double eased = band > 1 ? v * v * (3 - 2 * v) : v;
    return static_cast<unsigned char>(std::lround(eased * 255));
}

bool WriteMask(const wxString& folder, const char* name, const std::function<double(double, double)>& inside,
               double band)
{
    wxImage image(kSide, kSide, false);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned char v = Value(inside(x + 0.5, y + 0.5), band);
            image.SetRGB(x, y, v, v, v);
        }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    return image.SaveFile(wxFileName(folder, name).GetFullPath(), wxBITMAP_TYPE_JPEG);
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-make-masks", kUsage);
    const auto write = [](const wxString& folder) {
        return WriteMask(folder, "circle_mask.jpg", InsideCircle, 1) &&
               WriteMask(folder, "smooth_circle_mask.jpg", InsideCircle, kSoftBand) &&
               WriteMask(folder, "rectangle_mask.jpg", InsideRectangle, 1) &&
               WriteMask(folder, "smooth_rectangle_mask.jpg", InsideRectangle, kSoftBand);
    };
    return RunPictureTool(argc, argv, arguments, write, "masks");
}
