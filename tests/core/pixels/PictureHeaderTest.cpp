// The picture sizes read from headers alone, for the formats whose headers
// the toolkit's handlers read: the bytes are written here by hand, as a
// damaged or hostile file would hold them.
#include "core/pixels/PictureHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The string ends at the first zero byte of a literal, so this suits only headers without zeros;
// the binary ones are listed as Bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(PictureHeader, EachFormatGivesTheSizeItsHeaderClaims)
{
    struct Case {
        const char* name;
        PictureFormat format;
        Bytes bytes;
        bool known;
        std::int64_t width, height;
    };
    // A TIFF directory of two entries at offset 8: tag, type, count, value.
    const Bytes tiffLittle = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                              0x00, 0x01, 4, 0, 1, 0, 0, 0, 0x20, 0x4E, 0, 0,   // width 20000 (long)
                              0x01, 0x01, 3, 0, 1, 0, 0, 0, 0x10, 0x00, 0, 0};  // height 16 (short)
    // A short sits in the first two bytes of the four-byte value field, in the file's byte order,
    // so 0x40, 0x00 is 16384 here. The two TIFFs swap which of width and height is the short, so
    // both types are read for both tags.
    const Bytes tiffBig = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2,
                           0x01, 0x00, 0, 3, 0, 0, 0, 1, 0x40, 0x00, 0, 0,   // width 16384 (short)
                           0x01, 0x01, 0, 4, 0, 0, 0, 1, 0, 0, 0x30, 0x00};  // height 12288 (long)
    // The directory announces two entries, but the data stops after the first tag, so reading on
    // would leave the buffer.
    const Bytes tiffCut = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0, 0x00, 0x01};
    Bytes bmpTopDown = {'B', 'M'};
    // Width and height take four bytes each at offsets 18 and 22, so 26 bytes just hold them.
    bmpTopDown.resize(26, 0);
    bmpTopDown[14] = 40;
    bmpTopDown[18] = 0x20, bmpTopDown[19] = 0x4E;                                             // 20000
    // A negative height marks rows stored from the top; the expected size is its magnitude, 16.
    bmpTopDown[22] = 0xF0, bmpTopDown[23] = 0xFF, bmpTopDown[24] = 0xFF, bmpTopDown[25] = 0xFF;  // -16
    // The annotation is 1 byte long, but IFF chunks are padded to an even length. A reader that
    // skips only the 'x' looks for BMHD one byte too early. The data ends right after width and
    // height, although BMHD claims 20 bytes.
    const Bytes iff = {'F', 'O', 'R', 'M', 0, 0, 0, 40, 'I', 'L', 'B', 'M', 'A', 'N', 'N', 'O', 0, 0, 0, 1, 'x', 0,
                       'B', 'M', 'H', 'D', 0, 0, 0, 20, 0x4E, 0x20, 0x00, 0x08};
    // PCX stores the first and last coordinates, so 19999 - 0 + 1 gives width 20000 and 15 - 0 + 1
    // gives height 16. A header with only one dimension, such as the PNM without a height, counts
    // as unknown altogether.
    const Case cases[] = {
        {"TIFF, little-endian", PictureFormat::Tiff, tiffLittle, true, 20000, 16},
        {"TIFF, big-endian", PictureFormat::Tiff, tiffBig, true, 0x4000, 0x3000},
        {"TIFF, directory cut", PictureFormat::Tiff, tiffCut, false, 0, 0},
        {"BMP stored top row first", PictureFormat::Bmp, bmpTopDown, true, 20000, 16},
        {"IFF past an annotation", PictureFormat::Iff, iff, true, 20000, 8},
        {"PNM with a comment", PictureFormat::Pnm, Text("P6\n# made by hand\n20000\t30\n255\n"), true, 20000, 30},
        {"PNM without a height", PictureFormat::Pnm, Text("P6 20000"), false, 0, 0},
        {"XPM", PictureFormat::Xpm, Text("/* XPM */\nstatic char* x[] = {\n\"40000 2 1 1\",\n"), true, 40000, 2},
        {"TGA", PictureFormat::Tga, Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x4E, 0x20, 0x4E, 24, 0}, true,
         20000, 20000},
        {"PCX", PictureFormat::Pcx, Bytes{0x0A, 5, 1, 8, 0, 0, 0, 0, 0x1F, 0x4E, 0x0F, 0}, true, 20000, 16},
        {"GIF", PictureFormat::Gif, Bytes{'G', 'I', 'F', '8', '9', 'a', 0x20, 0x4E, 0x10, 0}, true, 20000, 16},
        {"PNG too short", PictureFormat::Png, Text("\x89PNG\r\n\x1a\n"), false, 0, 0},
        {"JPEG without a frame header", PictureFormat::Jpeg, Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, false, 0, 0},
        {"a format whose header is not read", PictureFormat::Other, Bytes(64, 1), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeaderSize size = ReadPictureHeader(c.format, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(size.known, c.known);
        // The sizes listed for unknown headers are not compared.
        if (c.known) {
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
    }
}

} // namespace
