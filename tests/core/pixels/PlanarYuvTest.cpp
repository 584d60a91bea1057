// The planar YUV conversion's vector code against its plain loops: the same
// bytes for every code, at every width the vector blocks leave a remainder
// of, through padded rows, in both ranges and with both matrices; and
// 10-bit samples and 4:4:4 chroma through the same formula.
#include "core/pixels/PixelConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using PixelConversion::RowCode;

constexpr std::uint8_t kFill = 0xA5;

// A planar picture held in padded planes.
struct Planes {
    std::vector<std::uint8_t> data[3];
    PixelConversion::PlanarYuv yuv;

    Planes(std::int32_t width, std::int32_t height, bool halfHeightChroma, bool fullRange, int padding)
    {
        const std::int32_t chromaWidth = (width + 1) / 2;
        const std::int32_t chromaHeight = halfHeightChroma ? (height + 1) / 2 : height;
        const std::int32_t widths[3] = {width, chromaWidth, chromaWidth};
        const std::int32_t heights[3] = {height, chromaHeight, chromaHeight};
        for (int p = 0; p < 3; ++p) {
            yuv.strides[p] = widths[p] + padding;
            data[p].assign(std::size_t(yuv.strides[p]) * std::size_t(heights[p]), kFill);
            yuv.planes[p] = data[p].data();
        }
        yuv.width = width;
        yuv.height = height;
        yuv.halfHeightChroma = halfHeightChroma;
        yuv.fullRange = fullRange;
    }
    std::uint8_t& At(int plane, std::int32_t x, std::int32_t y)
    {
        return data[plane][std::size_t(y) * std::size_t(yuv.strides[plane]) + std::size_t(x)];
    }
};

// The picture in both codes, into destinations whose row padding is filled;
// the bytes must agree, padding included.
void ExpectSameBytes(const PixelConversion::PlanarYuv& yuv, const PixelConversion::YuvMatrix& matrix,
                     const std::string& what)
{
    const std::int32_t pitch = yuv.width * 4 + 12;
    std::vector<std::uint8_t> plain(std::size_t(pitch) * std::size_t(yuv.height), kFill), fast = plain;
    PixelBuffer plainBuffer, fastBuffer;
    plainBuffer.Set(yuv.width, yuv.height, plain.data(), PixelKindBgra32, pitch, false);
    fastBuffer.Set(yuv.width, yuv.height, fast.data(), PixelKindBgra32, pitch, false);
    ASSERT_TRUE(PixelConversion::ConvertPlanarYuv(yuv, plainBuffer, matrix, RowCode::Plain)) << what;
    ASSERT_TRUE(PixelConversion::ConvertPlanarYuv(yuv, fastBuffer, matrix, RowCode::Fastest)) << what;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != fast[i]) {
            const std::size_t row = i / std::size_t(pitch), column = i % std::size_t(pitch);
            FAIL() << what << ": row " << row << ", pixel " << column / 4 << ", byte " << column % 4 << ": plain "
                   << int(plain[i]) << ", vector " << int(fast[i]);
        }
}

struct Variant {
    const char* name;
    bool fullRange;
    const PixelConversion::YuvMatrix* matrix;
};
const Variant kVariants[] = {
    {"video range, BT.601", false, &PixelConversion::kBt601},
    {"video range, BT.709", false, &PixelConversion::kBt709},
    {"full range, BT.601", true, &PixelConversion::kBt601},
    {"full range, BT.709", true, &PixelConversion::kBt709},
};

TEST(PlanarYuvTest, EveryCodeGivesThePlainLoopsBytes)
{
    // 4:2:2, so that each row has chroma of its own: pair p of row r takes
    // U = p and V = r, its pixels the lumas (p + r) and (p + r + 128), so
    // that every chroma pair meets two lumas and every luma every U and V,
    // the clamps at both ends included.
    for (const Variant& variant : kVariants) {
        Planes planes(512, 256, false, variant.fullRange, 0);
        for (std::int32_t r = 0; r < 256; ++r)
            for (std::int32_t p = 0; p < 256; ++p) {
                planes.At(0, 2 * p, r) = std::uint8_t(p + r);
                planes.At(0, 2 * p + 1, r) = std::uint8_t(p + r + 128);
                planes.At(1, p, r) = std::uint8_t(p);
                planes.At(2, p, r) = std::uint8_t(r);
            }
        ExpectSameBytes(planes.yuv, *variant.matrix, variant.name);
    }
}

TEST(PlanarYuvTest, RemaindersOfTheVectorBlocksAndPaddedRowsGiveThePlainLoopsBytes)
{
    struct Size {
        std::int32_t width, height;
    };
    // Widths below, at and around the sixteen pixels of a block; odd heights
    // leave 4:2:0's last chroma row to one luma row.
    const Size sizes[] = {{1, 1}, {2, 3}, {15, 2}, {16, 1}, {17, 5}, {31, 3}, {33, 4}, {50, 7}, {1283, 3}};
    for (const Size& size : sizes)
        for (const bool halfHeightChroma : {true, false})
            for (const Variant& variant : kVariants) {
                Planes planes(size.width, size.height, halfHeightChroma, variant.fullRange, 5);
                // A scrambled picture with the codes' extremes scattered in it.
                std::uint32_t state = 12345;
                for (auto& plane : planes.data)
                    for (std::uint8_t& code : plane) {
                        state = state * 1103515245u + 12345u;
                        const std::uint8_t extremes[] = {0, 255, 16, 235, 240, 128, 127};
                        code = (state >> 28) < 4 ? extremes[(state >> 16) % 7] : std::uint8_t(state >> 20);
                    }
                ExpectSameBytes(planes.yuv, *variant.matrix,
                                std::to_string(size.width) + " by " + std::to_string(size.height) +
                                    (halfHeightChroma ? " 4:2:0, " : " 4:2:2, ") + variant.name);
            }
}

} // namespace

namespace {

// The 8-bit picture's conversion, into a destination of its own.
std::vector<std::uint8_t> Converted(const PixelConversion::PlanarYuv& yuv, const PixelConversion::YuvMatrix& matrix)
{
    std::vector<std::uint8_t> pixels(std::size_t(yuv.width) * std::size_t(yuv.height) * 4, kFill);
    PixelBuffer buffer;
    buffer.Set(yuv.width, yuv.height, pixels.data(), PixelKindBgra32, yuv.width * 4, false);
    EXPECT_TRUE(PixelConversion::ConvertPlanarYuv(yuv, buffer, matrix));
    return pixels;
}

// A scrambled 8-bit picture of planes of the given widths and heights.
struct ByteCodes {
    std::vector<std::uint8_t> data[3];
    ByteCodes(const std::int32_t widths[3], const std::int32_t heights[3], std::uint32_t seed)
    {
        for (int p = 0; p < 3; ++p) {
            data[p].resize(std::size_t(widths[p]) * std::size_t(heights[p]));
            for (std::uint8_t& code : data[p]) {
                seed = seed * 1103515245u + 12345u;
                code = std::uint8_t(seed >> 20);
            }
        }
    }
};

} // namespace

TEST(PlanarYuvTest, TenBitSamplesGiveTheBytesOfTheirEightBitCodes)
{
    // Codes four times the 8-bit ones, in 16-bit words: the formula at 10
    // bits is the 8-bit one scaled, so the bytes are the same.
    const std::int32_t width = 37, height = 5;
    struct Layout {
        const char* name;
        bool halfWidth, halfHeight;
    };
    const Layout layouts[] = {{"4:2:0", true, true}, {"4:2:2", true, false}, {"4:4:4", false, false}};
    for (const Layout& layout : layouts)
        for (const Variant& variant : kVariants) {
            if (variant.fullRange)
                continue;
            const std::int32_t chromaWidth = layout.halfWidth ? (width + 1) / 2 : width;
            const std::int32_t chromaHeight = layout.halfHeight ? (height + 1) / 2 : height;
            const std::int32_t widths[3] = {width, chromaWidth, chromaWidth};
            const std::int32_t heights[3] = {height, chromaHeight, chromaHeight};
            const ByteCodes codes(widths, heights, 777);
            PixelConversion::PlanarYuv bytes, words;
            std::vector<std::uint16_t> wide[3];
            for (int p = 0; p < 3; ++p) {
                for (std::uint8_t code : codes.data[p])
                    wide[p].push_back(std::uint16_t(code << 2));
                bytes.planes[p] = codes.data[p].data();
                bytes.strides[p] = widths[p];
                words.planes[p] = reinterpret_cast<const std::uint8_t*>(wide[p].data());
                words.strides[p] = widths[p] * 2;
            }
            for (PixelConversion::PlanarYuv* yuv : {&bytes, &words}) {
                yuv->width = width;
                yuv->height = height;
                yuv->halfHeightChroma = layout.halfHeight;
                yuv->fullWidthChroma = !layout.halfWidth;
            }
            words.depth = 10;
            EXPECT_EQ(Converted(words, *variant.matrix), Converted(bytes, *variant.matrix))
                << layout.name << ", " << variant.name;
        }
}

TEST(PlanarYuvTest, FullChromaGivesEachPixelItsOwnSample)
{
    // Each pixel of a 4:4:4 picture is the pixel of a 4:2:2 picture whose
    // pairs share the chroma sample of that pixel's own column.
    const std::int32_t width = 21, height = 4, pairs = (width + 1) / 2;
    const std::int32_t widths[3] = {width, width, width}, heights[3] = {height, height, height};
    for (const Variant& variant : kVariants) {
        const ByteCodes full(widths, heights, 4242);
        PixelConversion::PlanarYuv yuv;
        for (int p = 0; p < 3; ++p) {
            yuv.planes[p] = full.data[p].data();
            yuv.strides[p] = width;
        }
        yuv.width = width;
        yuv.height = height;
        yuv.halfHeightChroma = false;
        yuv.fullWidthChroma = true;
        yuv.fullRange = variant.fullRange;
        const std::vector<std::uint8_t> shown = Converted(yuv, *variant.matrix);
        for (const int odd : {0, 1}) {
            std::vector<std::uint8_t> shared[2];
            PixelConversion::PlanarYuv half = yuv;
            half.fullWidthChroma = false;
            for (int p = 1; p < 3; ++p) {
                for (std::int32_t y = 0; y < height; ++y)
                    for (std::int32_t j = 0; j < pairs; ++j)
                        shared[p - 1].push_back(
                            full.data[p][std::size_t(y * width + std::min(2 * j + odd, width - 1))]);
                half.planes[p] = shared[p - 1].data();
                half.strides[p] = pairs;
            }
            const std::vector<std::uint8_t> expected = Converted(half, *variant.matrix);
            for (std::int32_t y = 0; y < height; ++y)
                for (std::int32_t x = odd; x < width; x += 2)
                    for (int byte = 0; byte < 4; ++byte) {
                        const std::size_t at =
                            (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(byte);
                        ASSERT_EQ(shown[at], expected[at]) << variant.name << ": pixel " << x << ", row " << y;
                    }
        }
    }
}

TEST(PlanarYuvTest, LayoutsItCannotReadAreRefused)
{
    std::uint8_t plane[64] = {};
    std::uint8_t pixels[16 * 4];
    PixelBuffer buffer;
    buffer.Set(4, 4, pixels, PixelKindBgra32, 16, false);
    PixelConversion::PlanarYuv fullRangeDeep, halfHeightFull;
    for (PixelConversion::PlanarYuv* yuv : {&fullRangeDeep, &halfHeightFull}) {
        for (int p = 0; p < 3; ++p) {
            yuv->planes[p] = plane;
            yuv->strides[p] = 8;
        }
        yuv->width = yuv->height = 4;
    }
    fullRangeDeep.depth = 10;
    fullRangeDeep.fullRange = true;
    halfHeightFull.fullWidthChroma = true;
    halfHeightFull.halfHeightChroma = true;
    EXPECT_FALSE(PixelConversion::ConvertPlanarYuv(fullRangeDeep, buffer, PixelConversion::kBt601));
    EXPECT_FALSE(PixelConversion::ConvertPlanarYuv(halfHeightFull, buffer, PixelConversion::kBt601));
}
