// pavo-make-camera-thumbnails OUTDIR: draws the cameras' thumbnails
// camera1.jpg to camera4.jpg into OUTDIR (made when missing). Each shows a
// camera body with its lens on a background of its own colour, and as many
// dots above it as its number, so that four cameras side by side in the
// library tell apart at a glance. The build runs it into the build folder's
// res/bitmaps/cameras.
#include "tools/PictureTool.h"

#include <cmath>
#include <string>

namespace {

const char kUsage[] =
    "usage: pavo-make-camera-thumbnails OUTDIR\n"
    "Writes the cameras' thumbnails camera1.jpg to camera4.jpg into OUTDIR.\n";

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr int kCameras = 4;

struct Colour {
    unsigned char r, g, b;
};

// One background per camera number.
const Colour kBackgrounds[kCameras] = {{40, 90, 170}, {170, 60, 50}, {40, 140, 70}, {150, 110, 30}};

bool InBody(int x, int y)
{
    return x >= 18 && x < 78 && y >= 26 && y < 62;
}

bool InViewfinder(int x, int y)
{
    return x >= 30 && x < 46 && y >= 20 && y < 26;
}

double FromLens(int x, int y)
{
    return std::hypot(x + 0.5 - 48.0, y + 0.5 - 44.0);
}

// The number's dots, in a row above the body.
bool InDot(int x, int y, int number)
{
    for (int i = 0; i < number; ++i)
        if (std::hypot(x + 0.5 - (58.0 + 7 * i), y + 0.5 - 15.0) < 2.5)
            return true;
    return false;
}

bool WriteThumbnail(const wxString& folder, int number)
{
    wxImage image(kWidth, kHeight, false);
    const Colour back = kBackgrounds[number - 1];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Colour c = back;
            if (InBody(x, y) || InViewfinder(x, y))
                c = {30, 30, 34};
            const double lens = FromLens(x, y);
            if (lens < 13)
                c = {200, 205, 215};
            if (lens < 9)
                c = {20, 20, 24};
            if (InDot(x, y, number))
                c = {245, 245, 245};
            image.SetRGB(x, y, c.r, c.g, c.b);
        }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    const wxString name = wxString::Format("camera%d.jpg", number);
    return image.SaveFile(wxFileName(folder, name).GetFullPath(), wxBITMAP_TYPE_JPEG);
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-make-camera-thumbnails", kUsage);
    const auto write = [](const wxString& folder) {
        for (int number = 1; number <= kCameras; ++number)
            if (!WriteThumbnail(folder, number))
                return false;
        return true;
    };
    return RunPictureTool(argc, argv, arguments, write, "thumbnails");
}
