/*
 * Exercises BlitterService::Convert and CopyRect on small pictures written as letter maps, where a
 * slash starts a new row and a dot marks a pixel still holding its fill. A test builds a source
 * with Picture::From and a filled destination, calls the installed blitter, then compares the
 * destination's Map, its raw bytes or single pixels. Convert takes its geometry from the two
 * buffers, while CopyRect is given a rectangle in each. Unsupported input must leave the
 * destination as it was, so many cases expect dots or unchanged bytes.
 */
#include "core/pixels/W32BlitterService.h"

#include "tests/core/pixels/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace TestPictures;

namespace {

// The service sits in a global slot that is filled before each test and emptied after it.
// DecodeGroup is not a member of the fixture and reaches the blitter through the same slot, so it
// needs a running BlitterTest.
struct BlitterTest : ::testing::Test {
    void SetUp() override { BlitterService::Install(new W32BlitterService); }
    void TearDown() override { BlitterService::Uninstall(); }
    BlitterService* blitter() { return BlitterService::Get(); }
};

std::string KindName(PixelKind kind)
{
    return "kind " + std::to_string(int(kind));
}

// Decodes one 4-byte group with the blitter into two 32-bit pixels.
std::vector<int> DecodeGroup(PixelKind kind, std::vector<std::uint8_t> group)
{
    // Both buffers only borrow the vectors' memory: the final false passed to Set says that they
    // do not own it, so the vectors remain the ones to free it.
    PixelBuffer src, dst;
    std::vector<std::uint8_t> out(8, kFill);
    src.Set(2, 1, group.data(), kind, 4, false);
    dst.Set(2, 1, out.data(), PixelKindBgra32, 8, false);
    BlitterService::Get()->Convert(&src, &dst);
    return {out.begin(), out.end()};
}

TEST_F(BlitterTest, PackedYuvGroupsDecodeToKnownBytes)
{
    struct Case {
        PixelKind kind;
        std::vector<std::uint8_t> group;
        std::vector<int> pixels; // blue, green, red, fourth byte of both pixels
    };
    // UYVY bytes run U, Y, V, Y and YUY2 bytes run Y, U, Y, V; a U and V of 128 mean no colour.
    // The pinned scale takes Y 16 to 0 and Y 235 to 243, not 255, while Y 0 and 255 end at 0 and
    // 255. The YUY2 case gives its two pixels different Y values, so exchanging them would fail.
    const Case cases[] = {
        {PixelKindUyvy, {128, 16, 128, 16}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {PixelKindUyvy, {128, 235, 128, 235}, {243, 243, 243, 0, 243, 243, 243, 0}},
        {PixelKindUyvy, {128, 255, 128, 0}, {255, 255, 255, 0, 0, 0, 0, 0}},
        {PixelKindYuy2, {16, 128, 235, 128}, {0, 0, 0, 0, 243, 243, 243, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeGroup(c.kind, c.group), c.pixels) << KindName(c.kind) << " " << int(c.group[1]);
}

// Pure colours in both packed layouts land within 1 of their BT.601 decoding,
// with U driving blue and V driving red.
TEST_F(BlitterTest, PureColoursDecodeWithTheBt601Matrix)
{
    for (PixelKind kind : {PixelKindUyvy, PixelKindYuy2}) {
        for (const Reference& ref : References()) {
            // Both pixels of a group get the same colour, so sharing one U and V between them
            // loses nothing and each must land on the reference.
            const std::string pair(2, ref.letter);
            Picture src = Picture::From(kind, pair + "/" + pair);
            Picture dst(PixelKindBgra32, 2, 2);
            blitter()->Convert(src.Buffer(), dst.Buffer());
            EXPECT_EQ(dst.Map(), pair + "/" + pair) << KindName(kind) << " " << ref.letter;
            for (int x = 0; x < 2; ++x) {
                // Reading row 1 shows that the decoder also reached the second row.
                const std::uint8_t* p = dst.At(x, 1);
                EXPECT_NEAR(p[0], ref.b, 1) << KindName(kind) << " " << ref.letter;
                EXPECT_NEAR(p[1], ref.g, 1) << KindName(kind) << " " << ref.letter;
                EXPECT_NEAR(p[2], ref.r, 1) << KindName(kind) << " " << ref.letter;
                EXPECT_EQ(p[3], 0);
            }
        }
    }
}

// Every kind to every kind at equal size: a kind to itself copies the bytes,
// four pairs convert, and every other pair leaves the destination as it was.
TEST_F(BlitterTest, EqualSizeConvertsExactlyTheSupportedKindPairs)
{
    // Packed YUV keeps one U and V for two pixels, so the picture pairs equal colours, or W with
    // K, which are both colourless. Other pairs could not come back from the YUV kinds as the same
    // letters.
    const std::string picture = "RRWK/BBGG";
    struct Conversion {
        PixelKind from, to;
        int fourthByte; // -1: no fourth byte
    };
    const Conversion conversions[] = {
        {PixelKindBgr24, PixelKindBgra32, 255},
        {PixelKindBgra32, PixelKindBgr24, -1},
        {PixelKindUyvy, PixelKindBgra32, 0},
        {PixelKindYuy2, PixelKindBgra32, 0},
    };
    // Seven kinds give 49 pairs: 7 copies, 4 conversions and 38 that must not write. Bgr24 to
    // Rgb24 is among the 38 here, although the scaled path does convert it.
    const PixelKind kinds[] = {PixelKindGray8, PixelKindGray16, PixelKindBgr24, PixelKindBgra32,
                               PixelKindUyvy, PixelKindYuy2, PixelKindRgb24};
    for (PixelKind from : kinds) {
        for (PixelKind to : kinds) {
            const std::string pair = KindName(from) + " -> " + KindName(to);
            Picture src = Picture::From(from, picture);
            Picture dst(to, 4, 2);
            const std::vector<std::uint8_t> before = dst.Bytes();
            blitter()->Convert(src.Buffer(), dst.Buffer());

            const Conversion* conversion = nullptr;
            for (const Conversion& c : conversions)
                if (c.from == from && c.to == to)
                    conversion = &c;
            if (from == to) {
                EXPECT_EQ(dst.Bytes(), src.Bytes()) << pair;
            } else if (conversion) {
                EXPECT_EQ(dst.Map(), picture) << pair;
                if (conversion->fourthByte >= 0) {
                    EXPECT_EQ(dst.At(3, 1)[3], conversion->fourthByte) << pair;
                }
            } else {
                EXPECT_EQ(dst.Bytes(), before) << pair;
            }
        }
    }
}

TEST_F(BlitterTest, EqualSizeSameKindCopiesRowsThroughTheirPitches)
{
    for (PixelKind kind : {PixelKindGray8, PixelKindGray16, PixelKindBgr24, PixelKindBgra32, PixelKindUyvy,
                           PixelKindYuy2, PixelKindRgb24}) {
        // The third argument of From adds bytes to each row. The first two pictures share a pitch,
        // while the narrower one has rows 4 bytes shorter, so the second copy must step through
        // source and destination separately.
        Picture src = Picture::From(kind, "RRWK/BBGG", 4);
        Picture same = Picture::From(kind, "KKKK/KKKK", 4);
        Picture narrower = Picture::From(kind, "KKKK/KKKK", 0);
        blitter()->Convert(src.Buffer(), same.Buffer());
        EXPECT_EQ(same.Bytes(), src.Bytes()) << KindName(kind);

        blitter()->Convert(src.Buffer(), narrower.Buffer());
        Picture expected = Picture::From(kind, "RRWK/BBGG", 0);
        EXPECT_EQ(narrower.Bytes(), expected.Bytes()) << KindName(kind);
    }
}

TEST_F(BlitterTest, CopyBetweenPitchesLeavesRowPaddingAlone)
{
    Picture src = Picture::From(PixelKindBgra32, "RGB/WKR", 0);
    // The source pitch is 12 bytes and the destination pitch 20. One block copy would put row 1 at
    // byte 12 instead of 20, and copying 20 bytes a row would overwrite the padding, which begins
    // at At(3, row), just past the last pixel.
    Picture dst(PixelKindBgra32, 3, 2, 8);
    blitter()->Convert(src.Buffer(), dst.Buffer());
    EXPECT_EQ(dst.Map(), "RGB/WKR");
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dst.At(3, row)[i], kFill) << "row " << row;
}

TEST_F(BlitterTest, ScaledConvertResizesPictures)
{
    struct Case {
        const char* what;
        PixelKind from;
        std::string picture;
        PixelKind to;
        int width, height;
        std::string expected;
    };
    // The expected maps read source pixel x * sourceWidth / width, rounded down: 2 pixels over 3
    // read 0, 0, 1 and give RRG. Rows work alike. Packed YUV does this with pairs, counting an odd
    // last pixel as a pair: RRGG to width 5 has 3 destination pairs that read pairs 0, 0, 1, cut
    // to RRRRG. From WKW to width 6, the lone last W fills both pixels of its pair.
    const Case cases[] = {
        {"uyvy up", PixelKindUyvy, "RRGG/BBKK", PixelKindBgra32, 8, 4,
         "RRRRGGGG/RRRRGGGG/BBBBKKKK/BBBBKKKK"},
        {"yuy2 up", PixelKindYuy2, "RRGG/BBKK", PixelKindBgra32, 8, 4,
         "RRRRGGGG/RRRRGGGG/BBBBKKKK/BBBBKKKK"},
        {"uyvy down", PixelKindUyvy, "RRGGBBKK/WKWKWKWK", PixelKindBgra32, 4, 1, "RRBB"},
        {"uyvy to width 1", PixelKindUyvy, "RRGG/BBKK", PixelKindBgra32, 1, 2, "R/B"},
        {"uyvy to odd width", PixelKindUyvy, "RRGG/BBKK", PixelKindBgra32, 7, 2, "RRRRGGG/BBBBKKK"},
        {"yuy2 to odd width", PixelKindYuy2, "RRGG/BBKK", PixelKindBgra32, 5, 1, "RRRRG"},
        {"odd source width", PixelKindUyvy, "WKW/RRR", PixelKindBgra32, 6, 2, "WKWKWW/RRRRRR"},
        {"odd yuy2 source width", PixelKindYuy2, "WKW/RRR", PixelKindBgra32, 3, 4, "WKW/WKW/RRR/RRR"},
        {"source width 1", PixelKindUyvy, "W/K", PixelKindBgra32, 4, 2, "WWWW/KKKK"},
        {"yuv to 24-bit", PixelKindUyvy, "RRGG/BBKK", PixelKindBgr24, 8, 4,
         "......../......../......../........"},
        {"32-bit up", PixelKindBgra32, "RG/BW", PixelKindBgra32, 4, 4, "RRGG/RRGG/BBWW/BBWW"},
        {"32-bit to width 1", PixelKindBgra32, "RG/BW", PixelKindBgra32, 1, 3, "R/R/B"},
        {"24-bit to 32-bit odd", PixelKindBgr24, "RG/BW", PixelKindBgra32, 3, 1, "RRG"},
        {"32-bit to 24-bit down", PixelKindBgra32, "RRGG/RRGG/BBWW/BBWW", PixelKindBgr24, 2, 2, "RG/BW"},
        {"24-bit to RGB exchanges red and blue", PixelKindBgr24, "RRGG/RRGG/BBWW/BBWW", PixelKindRgb24, 2, 2,
         "RG/BW"},
        {"RGB to 32-bit", PixelKindRgb24, "RG/BW", PixelKindBgra32, 4, 2, "RRGG/BBWW"},
        {"gray to 32-bit", PixelKindGray8, "RG/BW", PixelKindBgra32, 4, 2, "..../...."},
    };
    for (const Case& c : cases) {
        Picture src = Picture::From(c.from, c.picture);
        Picture dst(c.to, c.width, c.height);
        blitter()->Convert(src.Buffer(), dst.Buffer());
        EXPECT_EQ(dst.Map(), c.expected) << c.what;
    }
}

TEST_F(BlitterTest, ScaledFourthByteFollowsTheSource)
{
    struct Case {
        PixelKind from;
        int fourthByte;
    };
    // Going from 2 x 2 to 3 x 3 forces the scaled path. A 32-bit source hands on its own fourth
    // byte; Bgr24 and UYVY give 255 and 0, as they do at equal size.
    for (const Case& c : {Case{PixelKindBgra32, kSourceAlpha}, Case{PixelKindBgr24, 255},
                          Case{PixelKindRgb24, 255}, Case{PixelKindUyvy, 0}}) {
        Picture src = Picture::From(c.from, "RR/GG");
        Picture dst(PixelKindBgra32, 3, 3);
        blitter()->Convert(src.Buffer(), dst.Buffer());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(dst.At(x, y)[3], c.fourthByte) << KindName(c.from) << " at " << x << "," << y;
    }
}

// The last pixel of an odd YUV row is decoded from its own Y and U, with the
// V of the pair before it, and nothing past the row is read (the pictures'
// rows end exactly at the end of their memory).
TEST_F(BlitterTest, OddYuvWidthsDecodeTheirLastPixel)
{
    for (PixelKind kind : {PixelKindUyvy, PixelKindYuy2}) {
        // Because the last pixel borrows its V, each odd row ends in a colour that fits the pair
        // before it, as the third G of BBGGG follows GG. The map of width 1 has no earlier pair
        // and must still give W and K.
        for (const std::string map : {"RRR/WKW", "W/K", "BBGGG/KWKWK"}) {
            Picture src = Picture::From(kind, map);
            Picture dst(PixelKindBgra32, src.Width(), src.Height());
            blitter()->Convert(src.Buffer(), dst.Buffer());
            EXPECT_EQ(dst.Map(), map) << KindName(kind);
        }
    }
}

TEST_F(BlitterTest, ConvertWithoutPixelsDoesNothing)
{
    Picture src = Picture::From(PixelKindBgra32, "RG/BW");
    Picture dst(PixelKindBgra32, 2, 2);
    PixelBuffer noData, zeroWide;
    noData.Set(2, 2, nullptr, PixelKindBgra32, 8, false);
    // This buffer points at dst's own pixels, so a write through it would show in the final Map.
    zeroWide.Set(0, 2, dst.At(0, 0), PixelKindBgra32, 8, false);

    blitter()->Convert(src.Buffer(), &noData);
    blitter()->Convert(&noData, dst.Buffer());
    blitter()->Convert(src.Buffer(), &zeroWide);
    blitter()->Convert(&zeroWide, dst.Buffer());
    blitter()->Convert(nullptr, dst.Buffer());
    blitter()->Convert(src.Buffer(), nullptr);
    EXPECT_EQ(dst.Map(), "../..");
}

TEST_F(BlitterTest, CopyRectScalesAndClipsToBothBuffers)
{
    struct Case {
        const char* what;
        int sx, sy, sw, sh, dx, dy, dw, dh;
        std::string expected;
    };
    // The source is RGBW/KKRR; the destination starts 4 x 3 and untouched.
    const Case cases[] = {
        {"whole picture", 0, 0, 4, 2, 0, 0, 4, 2, "RGBW/KKRR/...."},
        {"enlarged", 0, 0, 2, 1, 0, 0, 4, 2, "RRGG/RRGG/...."},
        {"shrunk", 0, 0, 4, 2, 1, 1, 2, 1, "..../.RB./...."},
        {"off the top left", 0, 0, 4, 2, -1, -1, 4, 2, "KRR./..../...."},
        {"off the bottom right", 0, 0, 4, 2, 2, 2, 4, 2, "..../..../..RG"},
        {"source past its right edge", 2, 0, 4, 2, 0, 0, 4, 2, "BW../RR../...."},
        {"source above its top", 0, -1, 4, 2, 0, 0, 4, 2, "..../RGBW/...."},
        {"zero destination width", 0, 0, 4, 2, 0, 0, 0, 2, "..../..../...."},
        {"zero destination height", 0, 0, 4, 2, 0, 0, 4, 0, "..../..../...."},
        {"far outside", 0, 0, 4, 2, 1000000000, 2000000000, 2000000000, 2000000000, "..../..../...."},
    };
    // Clipping drops pixels without changing the scale. With the rectangle at -1,-1, destination
    // pixel 0,0 is the rectangle's pixel 1,1 and shows source pixel 1,1, a K, so the top row is
    // KRR. Where the source rectangle leaves its picture, the matching destination pixels stay
    // untouched. In the last case dx + dw is 3000000000, which a 32-bit int cannot hold.
    for (const Case& c : cases) {
        Picture src = Picture::From(PixelKindBgra32, "RGBW/KKRR");
        // The last argument asks for guards, which GuardsIntact checks after the copy, so that a
        // stray write is noticed even when the map is right.
        Picture dst(PixelKindBgra32, 4, 3, 0, true);
        blitter()->CopyRect(src.Buffer(), c.sx, c.sy, c.sw, c.sh, dst.Buffer(), c.dx, c.dy, c.dw, c.dh);
        EXPECT_EQ(dst.Map(), c.expected) << c.what;
        EXPECT_TRUE(dst.GuardsIntact()) << c.what;
    }
}

TEST_F(BlitterTest, TwoCopyRectsRotateAStrip)
{
    Picture strip = Picture::From(PixelKindBgra32, "RGBWK");
    Picture rotated(PixelKindBgra32, 5, 1);
    // BWK moves to the front and RG lands behind it at column 3, so the second call must leave the
    // first three pixels alone.
    blitter()->CopyRect(strip.Buffer(), 2, 0, 3, 1, rotated.Buffer(), 0, 0, 3, 1);
    blitter()->CopyRect(strip.Buffer(), 0, 0, 2, 1, rotated.Buffer(), 3, 0, 2, 1);
    EXPECT_EQ(rotated.Map(), "BWKRG");
}

TEST_F(BlitterTest, CopyRectTakesOnlyFourBytePixels)
{
    // These kinds have 3, 2 and 1 bytes per pixel. CopyRect does not convert them, whereas Convert
    // turns Bgr24 or UYVY into Bgra32 at this same size.
    for (PixelKind kind : {PixelKindBgr24, PixelKindUyvy, PixelKindGray8}) {
        Picture src = Picture::From(kind, "RR/GG");
        Picture dst(PixelKindBgra32, 2, 2);
        blitter()->CopyRect(src.Buffer(), 0, 0, 2, 2, dst.Buffer(), 0, 0, 2, 2);
        EXPECT_EQ(dst.Map(), "../..") << KindName(kind);
        blitter()->CopyRect(dst.Buffer(), 0, 0, 2, 2, src.Buffer(), 0, 0, 2, 2);
    }
}

} // namespace
