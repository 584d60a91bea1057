// Picture files that tests write with wxWidgets at test time: one colour,
// optionally with an alpha channel (kept by PNG only), in any of the
// formats the still-image loaders read. The image handlers are installed on
// first use, as the platform start-up does for the program. A written
// picture's header can be made to claim another size.
#pragma once

#include <wx/image.h>
#include <wx/palette.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The CRC of a PNG chunk: its name and data.
inline std::uint32_t PngChunkCrc(const unsigned char* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Rewrites the size that the header of a picture written by WritePicture
// claims (PNG, JPEG, GIF, BMP, PCX, PNM or TGA), its data left as it is:
// false when the header was not found.
inline bool ClaimPictureSize(std::vector<unsigned char>& bytes, wxBitmapType type, std::uint16_t width,
                             std::uint16_t height)
{
    const auto be16 = [&bytes](std::size_t at, unsigned value) {
        bytes[at] = static_cast<unsigned char>(value >> 8);
        bytes[at + 1] = static_cast<unsigned char>(value);
    };
    const auto le16 = [&bytes](std::size_t at, unsigned value) {
        bytes[at] = static_cast<unsigned char>(value);
        bytes[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    switch (type) {
    case wxBITMAP_TYPE_PNG: {
        if (bytes.size() < 33)
            return false;
        // The sides are 32 bits, big-endian; the chunk's CRC follows its data.
        bytes[16] = bytes[17] = bytes[20] = bytes[21] = 0;
        be16(18, width);
        be16(22, height);
        const std::uint32_t crc = PngChunkCrc(bytes.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        return true;
    }
    case wxBITMAP_TYPE_JPEG:
        for (std::size_t at = 2; at + 9 <= bytes.size(); ++at)
            if (bytes[at] == 0xFF && (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2)) {
                be16(at + 5, height);
                be16(at + 7, width);
                return true;
            }
        return false;
    case wxBITMAP_TYPE_GIF:
        if (bytes.size() < 10)
            return false;
        le16(6, width);
        le16(8, height);
        return true;
    case wxBITMAP_TYPE_BMP:
        if (bytes.size() < 26)
            return false;
        le16(18, width);
        le16(22, height);
        return true;
    case wxBITMAP_TYPE_PCX:
        if (bytes.size() < 12)
            return false;
        le16(4, 0);
        le16(6, 0);
        le16(8, width - 1u);
        le16(10, height - 1u);
        return true;
    case wxBITMAP_TYPE_TGA:
        if (bytes.size() < 18)
            return false;
        le16(12, width);
        le16(14, height);
        return true;
    case wxBITMAP_TYPE_PNM: {
        // "P6\n16 12\n255\n": the sides are text.
        const std::size_t end = std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32))
                                    .find("\n255\n");
        if (bytes.size() < 3 || end == std::string::npos)
            return false;
        const std::string sides = std::to_string(width) + " " + std::to_string(height);
        bytes.erase(bytes.begin() + 3, bytes.begin() + std::ptrdiff_t(end));
        bytes.insert(bytes.begin() + 3, sides.begin(), sides.end());
        return true;
    }
    default: return false;
    }
}
