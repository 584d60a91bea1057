/*
 * Checks the two bridges between pixel buffers and wxImage: ToImage scales a buffer into an
 * existing image, and FromImage scales an image into an existing buffer. The target's size decides
 * the scale, so a test creates the target first, lets the blitter fill it and reads it back as a
 * letter map. Kinds that a direction does not support must leave the target as it was: YUV works
 * as a source for ToImage but not as a destination for FromImage.
 */
#include "core/pixels/W32BlitterService.h"

#include "tests/core/pixels/TestPictures.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <string>

using namespace TestPictures;

namespace {

struct BlitterImageTest : ::testing::Test {
    void SetUp() override { BlitterService::Install(new W32BlitterService); }
    void TearDown() override { BlitterService::Uninstall(); }
    BlitterService* blitter() { return BlitterService::Get(); }
};

TEST_F(BlitterImageTest, ToImageFillsTheWholeImageAtItsOwnSize)
{
    // A packed YUV picture is scaled by pairs of pixels: a destination pair
    // shows both pixels of one source pair.
    struct Size {
        int width, height;
        std::string expected, yuvExpected;
    };
    // The kinds part ways at 2 x 1: scaling by pixels reads columns 0 and 2 and gives RG, while
    // the single YUV pair takes the whole first source pair, RR.
    const Size sizes[] = {
        {4, 2, "RRGG/BBKK", "RRGG/BBKK"},
        {8, 4, "RRRRGGGG/RRRRGGGG/BBBBKKKK/BBBBKKKK", "RRRRGGGG/RRRRGGGG/BBBBKKKK/BBBBKKKK"},
        {2, 1, "RG", "RR"},
        {1, 1, "R", "R"},
        {7, 3, "RRRRGGG/RRRRGGG/BBBBKKK", "RRRRGGG/RRRRGGG/BBBBKKK"},
    };
    for (PixelKind kind : {PixelKindBgra32, PixelKindBgr24, PixelKindRgb24, PixelKindUyvy, PixelKindYuy2}) {
        Picture src = Picture::From(kind, "RRGG/BBKK");
        for (const Size& size : sizes) {
            wxImage image = FilledImage(size.width, size.height);
            blitter()->ToImage(src.Buffer(), image);
            EXPECT_EQ(image.GetWidth(), size.width);
            EXPECT_EQ(image.GetHeight(), size.height);
            // Two bytes per pixel identifies the YUV kinds here only because the list above holds
            // no other kind of that size.
            EXPECT_EQ(MapOf(image), PixelBuffer::GetBytesPerPixel(kind) == 2 ? size.yuvExpected : size.expected)
                << "kind " << int(kind) << " into " << size.width << "x" << size.height;
        }
    }
}

TEST_F(BlitterImageTest, ToImageLeavesTheImageForKindsWithoutColour)
{
    for (PixelKind kind : {PixelKindGray8, PixelKindGray16}) {
        Picture src = Picture::From(kind, "RG/BW");
        wxImage image = FilledImage(2, 2);
        blitter()->ToImage(src.Buffer(), image);
        EXPECT_EQ(MapOf(image), "../..");
    }
    wxImage image = FilledImage(2, 2);
    blitter()->ToImage(nullptr, image);
    // A default-constructed wxImage has no pixels and no size to scale to. It must still be
    // invalid afterwards, so ToImage may not allocate pixels for it.
    wxImage invalid;
    Picture src = Picture::From(PixelKindBgra32, "RG/BW");
    blitter()->ToImage(src.Buffer(), invalid);
    EXPECT_EQ(MapOf(image), "../..");
    EXPECT_FALSE(invalid.IsOk());
}

TEST_F(BlitterImageTest, FromImageWritesInTheDestinationsChannelOrder)
{
    const wxImage image = ImageFrom("RG/BW");
    struct Case {
        PixelKind kind;
        int width, height;
        std::string expected;
    };
    const Case cases[] = {
        {PixelKindBgra32, 4, 4, "RRGG/RRGG/BBWW/BBWW"},
        {PixelKindBgr24, 2, 2, "RG/BW"},
        {PixelKindRgb24, 1, 2, "R/B"},
        {PixelKindBgra32, 3, 1, "RRG"},
    };
    for (const Case& c : cases) {
        Picture dst(c.kind, c.width, c.height);
        blitter()->FromImage(image, dst.Buffer());
        EXPECT_EQ(dst.Map(), c.expected) << "kind " << int(c.kind);
        // Only the 32-bit kind has a byte 3; for the 24-bit kinds this index would lie past the
        // last pixel of the picture.
        if (c.kind == PixelKindBgra32) {
            EXPECT_EQ(dst.At(c.width - 1, c.height - 1)[3], 255);
        }
    }
}

TEST_F(BlitterImageTest, FromImageLeavesOtherKindsUnchanged)
{
    const wxImage image = ImageFrom("RG/BW");
    for (PixelKind kind : {PixelKindUyvy, PixelKindYuy2, PixelKindGray8, PixelKindGray16}) {
        Picture dst(kind, 2, 2);
        const std::vector<std::uint8_t> before = dst.Bytes();
        blitter()->FromImage(image, dst.Buffer());
        EXPECT_EQ(dst.Bytes(), before) << "kind " << int(kind);
    }
}

TEST_F(BlitterImageTest, ImageRoundTripKeepsThePicture)
{
    Picture src = Picture::From(PixelKindBgra32, "RGBWK/KWBGR");
    // Equal sizes keep scaling out of the test. Five pixels take 15 bytes in a wxImage row, which
    // has no padding, and 20 bytes of 32-bit pixels, so neither direction can use one row step for
    // both sides.
    wxImage image = FilledImage(5, 2);
    blitter()->ToImage(src.Buffer(), image);
    Picture back(PixelKindBgra32, 5, 2);
    blitter()->FromImage(image, back.Buffer());
    EXPECT_EQ(back.Map(), "RGBWK/KWBGR");
}

} // namespace
