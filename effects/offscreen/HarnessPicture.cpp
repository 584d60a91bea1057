/*
 * Draws test patterns pixel by pixel and carries pictures to and from pixel buffers and image
 * files. All routes meet in one packed 32-bit layout: the patterns and the file reader pack it
 * with Argb, the buffer copies move it as raw rows, and the PNG writer takes it apart by channel.
 * File work goes through wxImage, and its failures come back as false with a message.
 */
#include "effects/offscreen/HarnessPicture.h"

#include "core/files/ImageFileSave.h"
#include "core/ToolkitLog.h"
#include "core/files/PictureCheck.h"
#include "core/pixels/PixelBuffer.h"

#include <wx/image.h>
#include <wx/wfstream.h>
#include <wx/log.h>

#include <cstring>
#include <filesystem>

namespace {

// Each channel must already lie in 0 to 255: nothing is masked, so a blue of 256 would set the
// lowest green bit. The casts come before the shifts because an alpha of 128 or more, shifted by
// 24, does not fit a signed int.
std::uint32_t Argb(int a, int r, int g, int b)
{
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// Spreads 0 to count - 1 over 0 to 255 with both ends exact: a count of 5 gives 0, 63, 127, 191,
// 255. A count of 1 would divide by zero, so it gives 0.
int Scale(int i, int count)
{
    return count > 1 ? i * 255 / (count - 1) : 0;
}

void AddImageHandlers()
{
    // A registered PNG handler stands for the whole set, so later calls do not register the
    // handlers again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

} // namespace

namespace HarnessPictures {

HarnessPicture Ramp(int width, int height)
{
    HarnessPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.At(x, y) = Argb(255, Scale(x, width), Scale(y, height), 255 - Scale(x, width));
    return picture;
}

// The alpha is the mean of the two ramps, so the top right and bottom left corners both get 127.
HarnessPicture AlphaRamp(int width, int height)
{
    HarnessPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.At(x, y) =
                Argb((Scale(x, width) + Scale(y, height)) / 2, 255 - Scale(y, height), Scale(x, width), 128);
    return picture;
}

HarnessPicture Checker(int width, int height, int cell)
{
    HarnessPicture picture(width, height);
    // A cell of 0 would divide by zero below.
    cell = cell > 0 ? cell : 1;
    // With a cell of 8, pixel (8, 0) has the sum 1 and is black, while (8, 8) has the sum 2 and is
    // white again.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.At(x, y) = (x / cell + y / cell) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    return picture;
}

// At 64 by 48 the red block covers x 0 to 15 and y 0 to 11, the green bar y 42 to 47, and the blue
// dot x 40 to 47 and y 22 to 25. Each shape raises its own channel over the grey of 40. Below a
// height of 8 the bar vanishes, since height / 8 is then 0.
HarnessPicture Marker(int width, int height)
{
    HarnessPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int alpha = 255 - Scale(x, width);
            int r = 40, g = 40, b = 40;
            if (x < width / 4 && y < height / 4)
                r = 230;
            if (y >= height - height / 8)
                g = 210;
            if (x >= width / 2 + width / 8 && x < width / 2 + width / 4 && y >= height / 2 - 2 && y < height / 2 + 2)
                b = 250;
            picture.At(x, y) = Argb(alpha, r, g, b);
        }
    return picture;
}

HarnessPicture Solid(int width, int height, std::uint32_t argb)
{
    return HarnessPicture(width, height, argb);
}

// An unknown name leaves the picture as it was.
bool ByName(const std::string& name, int width, int height, HarnessPicture& picture)
{
    if (name == "ramp")
        picture = Ramp(width, height);
    else if (name == "alpha-ramp")
        picture = AlphaRamp(width, height);
    else if (name == "checker")
        picture = Checker(width, height, 8);
    else if (name == "marker")
        picture = Marker(width, height);
    else
        return false;
    return true;
}

} // namespace HarnessPictures

// Copies the area both have in common; buffer pixels outside it keep their values. Going row by
// row through GetRow leaves the buffer free to pad its rows.
void CopyToPixelBuffer(const HarnessPicture& picture, PixelBuffer& buffer)
{
    for (int y = 0; y < picture.height && y < buffer.GetHeight(); ++y)
        std::memcpy(buffer.GetRow(y), &picture.pixels[std::size_t(y) * picture.width],
                    std::size_t(std::min(picture.width, buffer.GetWidth())) * 4);
}

// The buffer must hold 4 bytes per pixel, since whole rows are copied without conversion.
HarnessPicture CopyFromPixelBuffer(const PixelBuffer& buffer)
{
    HarnessPicture picture(buffer.GetWidth(), buffer.GetHeight());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&picture.pixels[std::size_t(y) * picture.width], buffer.GetRow(y), std::size_t(picture.width) * 4);
    return picture;
}

bool WritePng(const HarnessPicture& picture, const std::string& path, std::string& error)
{
    AddImageHandlers();
    // The false skips clearing the pixels, as the loop below sets each one.
    wxImage image(picture.width, picture.height, false);
    if (!image.IsOk()) {
        error = "cannot make a picture of that size";
        return false;
    }
    // SetAlpha needs an alpha plane, which a new wxImage does not have.
    image.InitAlpha();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            image.SetRGB(x, y, static_cast<unsigned char>(picture.Channel(x, y, 2)),
                         static_cast<unsigned char>(picture.Channel(x, y, 1)),
                         static_cast<unsigned char>(picture.Channel(x, y, 0)));
            image.SetAlpha(x, y, static_cast<unsigned char>(picture.Channel(x, y, 3)));
        }
    QuietToolkitLog quiet;
    if (!SaveImageFile(image, wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPicture(const std::string& path, HarnessPicture& picture, std::string& error)
{
    AddImageHandlers();
    std::error_code ignored;
    // The overload with an error code does not throw; a failed query counts as no file.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        error = "cannot read " + path + ": no such file";
        return false;
    }
    QuietToolkitLog quiet;
    wxFFileInputStream stream(wxString::FromUTF8(path.c_str()));
    // The size is read from the header before anything is decoded.
    const PictureCheck checked = stream.IsOk() ? CheckPicture(stream, wxBITMAP_TYPE_ANY, 0) : PictureCheck{};
    // An oversized picture gets its own message with the reason; the other failures share the
    // general one below.
    if (checked.tooLarge) {
        error = "cannot read " + path + ": the picture " + wxString(checked.refusal).utf8_string();
        return false;
    }
    // The tests run in this order so that decoding starts only once the check has named a type and
    // refused nothing.
    wxImage image;
    if (!stream.IsOk() || checked.type == wxBITMAP_TYPE_ANY || !checked.refusal.empty() ||
        !image.LoadFile(stream, checked.type) || !image.IsOk()) {
        error = "cannot read " + path + " as a picture";
        return false;
    }
    // Replaced only after a full decode, so a failed read leaves the caller's picture alone.
    picture = HarnessPicture(image.GetWidth(), image.GetHeight());
    // A file without an alpha channel reads as opaque.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.At(x, y) = Argb(image.HasAlpha() ? image.GetAlpha(x, y) : 255, image.GetRed(x, y),
                                    image.GetGreen(x, y), image.GetBlue(x, y));
    return true;
}
