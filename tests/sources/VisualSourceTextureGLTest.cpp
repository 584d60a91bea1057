// Frames become textures on Mesa's software GL: one texture per frame
// buffer, a new one for a new buffer or a changed geometry, the field view
// of interlaced frames, frames refilled in place, and the textures a source
// lets go kept for the next source of their geometry.
#include "core/pixels/PixelBuffer.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexturePool.h"
#include "gpu/textures/TextureToBitmapConverter.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/GpuObjectsFixture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A picture in memory of the test's own: every pixel's blue byte is its
// line's number modulo 200 (plus `offset`), its red byte 250 on odd lines.
struct Lines {
    Lines(int width, int height, int offset = 0, int padding = 0) : width(width), height(height)
    {
        rowBytes = width * 4 + padding;
        bytes.assign(std::size_t(rowBytes) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = bytes.data() + std::size_t(y) * rowBytes + x * 4;
                p[0] = std::uint8_t(y % 200 + offset);
                p[2] = y % 2 ? 250 : 0;
                p[3] = 255;
            }
    }
    void Show(PixelBuffer& buffer) { buffer.Set(width, height, bytes.data(), PixelKindBgra32, rowBytes, false); }

    int width, height, rowBytes;
    std::vector<std::uint8_t> bytes;
};

struct FrameTextureTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        ASSERT_NE(MakeRenderer(), nullptr);
        source.frame = &frame;
    }
    void TearDown() override
    {
        source.frame = nullptr;
        source.GetTexture(renderer.get());  // lets go of the texture before the renderer goes
        GpuObjectsFixture::TearDown();
    }
    // The blue and red bytes of each texture line's first pixel.
    std::vector<std::pair<int, int>> ReadLines(GPU::Texture2D* texture)
    {
        std::vector<std::pair<int, int>> lines;
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(
            GPU::CreateTextureToBitmapConverter(renderer.get(), texture->size));
        PixelBuffer* picture = nullptr;
        if (converter->Convert(texture, &picture) != GPU::kSuccess)
            return lines;
        for (int y = 0; y < picture->GetHeight(); ++y)
            lines.emplace_back(picture->GetRow(y)[0], picture->GetRow(y)[2]);
        return lines;
    }
    // Every line read back shows the picture line `2y` (interlaced) or `y`.
    void ExpectLinesOf(GPU::Texture2D* texture, int step, int offset)
    {
        const auto lines = ReadLines(texture);
        ASSERT_EQ(int(lines.size()), texture->size.height);
        for (int y = 0; y < int(lines.size()); ++y) {
            const int line = y * step;
            EXPECT_NEAR(lines[y].first, line % 200 + offset, 2) << "line " << y;
            EXPECT_NEAR(lines[y].second, line % 2 ? 250 : 0, 2) << "line " << y;
        }
    }

    FakeVisualSource source{VisualKindMovie};
    PixelBuffer frame;
};

TEST_F(FrameTextureTest, OneTexturePerFrameBufferAndNoneWithoutAFrame)
{
    source.frame = nullptr;
    EXPECT_EQ(source.GetTexture(renderer.get()), nullptr);
    EXPECT_EQ(source.GetTexturesMade(), 0);

    Lines first(4, 6);
    first.Show(frame);
    source.frame = &frame;
    GPU::Texture2D* texture = source.GetTexture(renderer.get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->formatKind, GPU::kFormatRGB32);
    EXPECT_EQ(source.GetTexture(renderer.get()), texture);
    EXPECT_EQ(source.GetTexturesMade(), 1);
    // The same buffer with new pixels is uploaded again.
    first.bytes[0] = 77;
    source.GetTexture(renderer.get());
    EXPECT_NEAR(ReadLines(texture)[0].first, 77, 2);

    PixelBuffer other;
    Lines second(4, 6, 20);
    second.Show(other);
    source.frame = &other;
    texture = source.GetTexture(renderer.get());
    EXPECT_EQ(source.GetTexturesMade(), 2);
    ExpectLinesOf(texture, 1, 20);

    source.frame = nullptr;
    EXPECT_EQ(source.GetTexture(renderer.get()), nullptr);
    source.frame = &other;
    EXPECT_NE(source.GetTexture(renderer.get()), nullptr);
    EXPECT_EQ(source.GetTexturesMade(), 3);
}

TEST_F(FrameTextureTest, ATextureLetGoGoesToOneLaterSourceOfItsGeometryAtATime)
{
    BitmapTexturePool* pool = BitmapTexturePool::GetInstance();
    pool->Init(renderer.get());
    Lines outgoing(16, 8), incoming(16, 8, 10), another(16, 8, 20), narrower(8, 8, 30);
    outgoing.Show(frame);
    GPU::Texture2D* kept = source.GetTexture(renderer.get());
    ASSERT_NE(kept, nullptr);
    source.frame = nullptr;
    source.GetTexture(renderer.get());
    EXPECT_EQ(pool->GetKeptCount(), 1);

    struct Source {
        PixelBuffer frame;
        FakeVisualSource visual{VisualKindMovie};
    } sources[3];
    const auto show = [&](Source& s, Lines& picture) {
        picture.Show(s.frame);
        s.visual.frame = &s.frame;
        return s.visual.GetTexture(renderer.get());
    };
    // Another geometry makes its own; the same geometry takes the kept one,
    // showing its own picture; a third source meanwhile gets one of its own.
    EXPECT_NE(show(sources[0], narrower), kept);
    EXPECT_EQ(show(sources[1], incoming), kept);
    EXPECT_EQ(pool->GetKeptCount(), 0);
    GPU::Texture2D* third = show(sources[2], another);
    EXPECT_NE(third, kept);
    ExpectLinesOf(kept, 1, 10);
    ExpectLinesOf(third, 1, 20);

    // Outside the engine's use nothing is kept.
    pool->ReleaseAll();
    sources[1].visual.frame = nullptr;
    sources[1].visual.GetTexture(renderer.get());
    EXPECT_EQ(pool->GetKeptCount(), 0);
    for (Source& s : sources) {
        s.visual.frame = nullptr;
        s.visual.GetTexture(renderer.get());
    }
}

TEST_F(FrameTextureTest, InterlacedFramesShowTheirEvenLines)
{
    for (int height : {480, 481}) {
        SCOPED_TRACE(height);
        FakeVisualSource interlaced(VisualKindMovie);
        PixelBuffer buffer;
        Lines lines(4, height);
        lines.Show(buffer);
        interlaced.frame = &buffer;
        interlaced.SetInterlaced(true);
        EXPECT_EQ(interlaced.CanDeinterlace(), height % 2 == 0);
        GPU::Texture2D* texture = interlaced.GetTexture(renderer.get());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->size.height, 240);
        ExpectLinesOf(texture, 2, 0);
        interlaced.frame = nullptr;
        interlaced.GetTexture(renderer.get());
    }
}

TEST_F(FrameTextureTest, TheSameBufferWithAnotherGeometryGetsANewTexture)
{
    Lines narrow(4, 6), wide(8, 6), padded(4, 6, 0, 16);
    narrow.Show(frame);
    ASSERT_NE(source.GetTexture(renderer.get()), nullptr);
    wide.Show(frame);  // same object, same address, another size
    GPU::Texture2D* texture = source.GetTexture(renderer.get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->size.width, 8);
    EXPECT_EQ(source.GetTexturesMade(), 2);
    padded.Show(frame);  // another row pitch
    texture = source.GetTexture(renderer.get());
    EXPECT_EQ(source.GetTexturesMade(), 3);
    ExpectLinesOf(texture, 1, 0);
}

TEST_F(FrameTextureTest, AFrameRefilledInPlaceAtANewAddressShowsTheNewData)
{
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        source.SetInterlaced(interlaced);
        Lines before(4, 8), after(4, 8, 40);
        before.Show(frame);
        source.frame = nullptr;
        source.GetTexture(renderer.get());
        source.frame = &frame;
        GPU::Texture2D* texture = source.GetTexture(renderer.get());
        ASSERT_NE(texture, nullptr);
        const int made = source.GetTexturesMade();
        after.Show(frame);  // the decoder moved its data; same geometry
        EXPECT_EQ(source.GetTexture(renderer.get()), texture);
        EXPECT_EQ(source.GetTexturesMade(), made);
        ExpectLinesOf(texture, interlaced ? 2 : 1, 40);
    }
}

TEST_F(FrameTextureTest, PackedYuvFramesKeepTheirFormat)
{
    std::vector<std::uint8_t> pairs(4 * 2 * 2, 128);
    frame.Set(4, 2, pairs.data(), PixelKindUyvy, 8, false);
    GPU::Texture2D* texture = source.GetTexture(renderer.get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->formatKind, GPU::kFormatUYVY);
}

} // namespace
