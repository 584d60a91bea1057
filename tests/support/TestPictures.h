// Picture files that tests write with wxWidgets at test time: one colour,
// optionally with an alpha channel (kept by PNG only), in any of the
// formats the still-image loaders read. The image handlers are installed on
// first use, as the platform start-up does for the program.
#pragma once

#include <wx/image.h>
#include <wx/palette.h>

#include <cstdint>
#include <string>

struct PictureColour {
    std::uint8_t red, green, blue;
    std::uint8_t alpha = 255;
};

inline void EnsureImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
}

// Writes a width x height picture of one colour; true when saved. With an
// alpha below 255 the image carries an alpha channel.
inline bool WritePicture(const std::string& path, int width, int height, wxBitmapType type,
                         PictureColour colour = {200, 40, 10})
{
    EnsureImageHandlers();
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), colour.red, colour.green, colour.blue);
    if (colour.alpha != 255) {
        image.InitAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.SetAlpha(x, y, colour.alpha);
    }
    // GIF pictures are written through a palette: here of the one colour.
    if (type == wxBITMAP_TYPE_GIF) {
        unsigned char red = colour.red, green = colour.green, blue = colour.blue;
        image.SetPalette(wxPalette(1, &red, &green, &blue));
    }
    return image.SaveFile(wxString::FromUTF8(path), type);
}
