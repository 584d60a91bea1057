// Reading textures back into pictures of the converter's size, scaled on
// the card.
#include "TextureFixture.h"

#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/textures/TextureToBitmapConverter.h"

#include <cstring>

namespace {

// Joins the four bytes of one pixel into a number. On a little-endian machine the bytes 44 33 22
// FF read as 0xFF223344, and the mask leaves 0x223344, so expected colours are written as RRGGBB.
// Neither x nor y is checked here, so both must lie inside the picture.
std::uint32_t PixelAt(const PixelBuffer* picture, int x, int y)
{
    std::uint32_t pixel = 0;
    // Going through GetRow keeps this right when rows are padded, and memcpy avoids reading a byte
    // pointer as a 32-bit one.
    std::memcpy(&pixel, picture->GetRow(y) + x * 4, 4);
    return pixel & 0x00FFFFFFu;  // the fourth byte has no meaning
}

// Clears the left half of a target to one colour and the right half to another.
void PaintHalves(GPU::RendererD3D* renderer, GPU::RenderTarget2D* target, std::uint32_t left, std::uint32_t right)
{
    // The ASSERT macros return from the enclosing function without a value, so this helper has to
    // stay void.
    ASSERT_EQ(renderer->BeginSceneOnTexture(target), GPU::kSuccess);
    const int w = target->size.width, h = target->size.height;
    // Right and bottom edges are exclusive: at a width of 1024 the halves cover columns 0 to 511
    // and 512 to 1023, with no gap or overlap.
    const d3d9::Rect halves[2] = {{0, 0, w / 2, h}, {w / 2, 0, w, h}};
    // With a rectangle given, Clear fills only that part. Depth and stencil values have no effect
    // because only the target flag is set.
    renderer->GetDevice()->Clear(1, &halves[0], d3d9::kClearTarget, left, 1.0f, 0);
    renderer->GetDevice()->Clear(1, &halves[1], d3d9::kClearTarget, right, 1.0f, 0);
    ASSERT_EQ(renderer->EndScene(), GPU::kSuccess);
}

TEST_F(TextureFixture, ALargeTargetIsReadBackScaledToTheConverterSize)
{
    GPU::RendererD3D* renderer = Make();
    std::unique_ptr<GPU::RenderTarget2D> target(
        GPU::CreateRenderTarget2D(renderer, IntSize(1024, 768), GPU::kFormatARGB32, L"master"));
    PaintHalves(renderer, target.get(), 0xFFFF0000u, 0xFF0000FFu);

    // 250 pixels of 4 bytes make a row the device pads to 1024 bytes.
    struct Case {
        IntSize size;
        int bytesPerRow;
    };
    // A row of 256 pixels fills 1024 bytes exactly, while 250 pixels need only 1000. The second
    // size also has other proportions than the target, so the whole target must be squeezed into
    // it rather than cropped.
    for (const Case& c : {Case{IntSize(256, 192), 1024}, Case{IntSize(250, 10), 1024}}) {
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(GPU::CreateTextureToBitmapConverter(renderer, c.size));
        ASSERT_FALSE(converter->errorFlag);
        EXPECT_EQ(converter->name, L"TextureToBitmapConverter");
        PixelBuffer* picture = nullptr;
        ASSERT_EQ(converter->Convert(target.get(), &picture), GPU::kSuccess);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), c.size.width);
        EXPECT_EQ(picture->GetHeight(), c.size.height);
        EXPECT_EQ(picture->GetPixelKind(), PixelKindBgra32);
        EXPECT_EQ(picture->GetBytesPerRow(), c.bytesPerRow);
        // The picture merely refers to its pixels. The test therefore frees nothing and reads them
        // while the converter is still alive.
        EXPECT_FALSE(picture->OwnsData());
        const int last = c.size.width - 1, bottom = c.size.height - 1;
        EXPECT_EQ(PixelAt(picture, 0, 0), 0xFF0000u);
        // The two columns beside the seam show that the scaling is aligned. At a width of 250,
        // each column covers 4.096 source columns, so column 124 ends at source column 512 and
        // column 125 begins there. Neither should mix red with blue.
        EXPECT_EQ(PixelAt(picture, c.size.width / 2 - 1, bottom), 0xFF0000u);
        EXPECT_EQ(PixelAt(picture, c.size.width / 2, 0), 0x0000FFu);
        EXPECT_EQ(PixelAt(picture, last, bottom), 0x0000FFu);
    }
}

TEST_F(TextureFixture, SuccessiveConversionsRefillTheSamePicture)
{
    GPU::RendererD3D* renderer = Make();
    std::unique_ptr<GPU::RenderTarget2D> target(
        GPU::CreateRenderTarget2D(renderer, IntSize(64, 48), GPU::kFormatARGB32, L"deck"));
    std::unique_ptr<GPU::TextureToBitmapConverter> converter(
        GPU::CreateTextureToBitmapConverter(renderer, IntSize(32, 24)));
    PixelBuffer* first = nullptr;
    PixelBuffer* second = nullptr;
    // Both halves get the same colour, so the pixel checked below does not depend on where the
    // scaling puts it.
    PaintHalves(renderer, target.get(), 0xFF00FF00u, 0xFF00FF00u);
    ASSERT_EQ(converter->Convert(target.get(), &first), GPU::kSuccess);
    EXPECT_EQ(PixelAt(first, 5, 5), 0x00FF00u);
    PaintHalves(renderer, target.get(), 0xFF102030u, 0xFF102030u);
    ASSERT_EQ(converter->Convert(target.get(), &second), GPU::kSuccess);
    // The same picture object is handed out again with new contents. Whoever needs the earlier
    // pixels must copy them before the next Convert, which is why the green is checked before this
    // call.
    EXPECT_EQ(second, first);
    EXPECT_EQ(PixelAt(second, 5, 5), 0x102030u);

    // A bitmap texture comes back the same way.
    Picture picture(4, 4, PixelKindBgra32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t bgra[4] = {0x44, 0x33, 0x22, 0xFF};
            std::memcpy(picture.Row(y) + x * 4, bgra, 4);
        }
    std::unique_ptr<GPU::BitmapTexture2D> bitmap(
        GPU::CreateBitmapTexture2DWithFormat(renderer, picture.get(), GPU::kFormatRGB32));
    // Here a 4 by 4 texture is enlarged to 32 by 24. As its colour is uniform, filtering cannot
    // change it, and even the last pixel must match exactly.
    ASSERT_EQ(converter->Convert(bitmap.get(), &second), GPU::kSuccess);
    EXPECT_EQ(PixelAt(second, 31, 23), 0x223344u);
}

TEST_F(TextureFixture, ATextureOfThePictureSizeIsReadStraightWithTheBytesOfTheScaledRoute)
{
    GPU::RendererD3D* renderer = Make();
    d3d9::Device* device = renderer->GetDevice();
    constexpr int kW = 64, kH = 48;
    Picture picture(kW, kH, PixelKindBgra32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Neighbouring pixels differ, so a shifted, swapped or filtered read would show. The
            // largest values, 252, 235 and 63, all fit in a byte. Alpha varies as well, and would
            // disturb the colours if it were blended in.
            const std::uint8_t bgra[4] = {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(x ^ y),
                                          std::uint8_t(255 - x)};
            std::memcpy(picture.Row(y) + x * 4, bgra, 4);
        }
    // The bitmap is no render target, but of the picture's size: it is read
    // as it is, as the targets that the device copied it into are.
    std::unique_ptr<GPU::BitmapTexture2D> bitmap(
        GPU::CreateBitmapTexture2DWithFormat(renderer, picture.get(), GPU::kFormatARGB32));
    std::unique_ptr<GPU::TextureToBitmapConverter> converter(
        GPU::CreateTextureToBitmapConverter(renderer, IntSize(kW, kH)));
    ASSERT_FALSE(converter->errorFlag);
    // Runs one conversion and returns its pixels, with the device work it cost in the second
    // argument. It uses EXPECT because a lambda that returns a value cannot use ASSERT; a null
    // picture gives an empty list.
    const auto convert = [&](GPU::Texture2D* texture, d3d9::WorkCounts& work) {
        const d3d9::WorkCounts before = device->GetWorkCounts();
        PixelBuffer* read = nullptr;
        EXPECT_EQ(converter->Convert(texture, &read), GPU::kSuccess);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; read && y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels.push_back(PixelAt(read, x, y));
        const d3d9::WorkCounts after = device->GetWorkCounts();
        // The cost is the difference between two readings of the device's counters. The first two
        // fields are not compared, so they are simply zero.
        work = {0, 0, after.copies - before.copies, after.readBacks - before.readBacks};
        return pixels;
    };
    d3d9::WorkCounts work;
    const std::vector<std::uint32_t> straight = convert(bitmap.get(), work);
    // No copy and one read back is the mark of the direct route; a scaled conversion shows one
    // copy.
    EXPECT_EQ(work.copies, 0u);
    EXPECT_EQ(work.readBacks, 1u);
    for (std::int32_t format : {std::int32_t(GPU::kFormatARGB32), std::int32_t(GPU::kFormatRGB32)}) {
        SCOPED_TRACE(format);
        std::unique_ptr<GPU::RenderTarget2D> target(
            GPU::CreateRenderTarget2D(renderer, IntSize(kW, kH), format, L"master"));
        d3d9::Surface* from = nullptr;
        d3d9::Surface* to = nullptr;
        // GetSurfaceLevel adds a reference to the surface, so each one fetched here needs its own
        // Release below.
        ASSERT_EQ(bitmap->implementation->GetDeviceTexture()->GetSurfaceLevel(0, &from), d3d9::kOk);
        ASSERT_EQ(target->implementation->GetDeviceTexture()->GetSurfaceLevel(0, &to), d3d9::kOk);
        // Null rectangles mean the whole surface, and at equal sizes nothing is scaled. This copy
        // happens before convert takes its first reading, so it is not counted in the zero copies
        // expected below.
        EXPECT_EQ(device->StretchRect(from, nullptr, to, nullptr, d3d9::TextureFilter::None), d3d9::kOk);
        from->Release();
        to->Release();
        EXPECT_EQ(convert(target.get(), work), straight);
        EXPECT_EQ(work.copies, 0u);
        EXPECT_EQ(work.readBacks, 1u);
    }
    // A texture of another size is scaled as before.
    std::unique_ptr<GPU::RenderTarget2D> larger(
        GPU::CreateRenderTarget2D(renderer, IntSize(kW * 2, kH * 2), GPU::kFormatARGB32, L"master"));
    // Only the work matters here, so the pixels are dropped; nothing was painted into this target.
    convert(larger.get(), work);
    EXPECT_EQ(work.copies, 1u);
    Picture half(kW / 2, kH / 2, PixelKindBgra32);
    std::unique_ptr<GPU::BitmapTexture2D> smaller(
        GPU::CreateBitmapTexture2DWithFormat(renderer, half.get(), GPU::kFormatRGB32));
    convert(smaller.get(), work);
    EXPECT_EQ(work.copies, 1u);
}

// Both routes over the kinds of texture that take each way through the
// device: a picture of each frame comes back through the late route one
// call later with the bytes the waiting route gave for it, while the next
// frame is drawn over the same target, and the last is handed over by Flush.
TEST_F(TextureFixture, TheLateRouteGivesTheWaitingRoutesBytesOneCallLate)
{
    GPU::RendererD3D* renderer = Make();
    d3d9::Device* device = renderer->GetDevice();
    constexpr int kW = 64, kH = 48, kFrames = 4;
    Picture gradient(kW, kH, PixelKindBgra32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t bgra[4] = {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(x ^ y), 255};
            std::memcpy(gradient.Row(y) + x * 4, bgra, 4);
        }
    std::unique_ptr<GPU::BitmapTexture2D> bitmap(
        GPU::CreateBitmapTexture2DWithFormat(renderer, gradient.get(), GPU::kFormatARGB32));
    // The first two sizes equal the converter's and need no scaling; the third is 128 by 96 and
    // has to be shrunk first.
    const struct {
        const char* route;
        IntSize size;
        std::int32_t format;
    } cases[] = {
        {"straight, with alpha", IntSize(kW, kH), GPU::kFormatARGB32},
        {"straight, without alpha", IntSize(kW, kH), GPU::kFormatRGB32},
        {"scaled from a larger target", IntSize(kW * 2, kH * 2), GPU::kFormatARGB32},
    };
    // A null picture gives an empty list, which cannot equal the 3072 pixels of a real frame.
    const auto pixels = [](const PixelBuffer* read) {
        std::vector<std::uint32_t> all;
        for (int y = 0; read && y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                all.push_back(PixelAt(read, x, y));
        return all;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        std::unique_ptr<GPU::RenderTarget2D> target(GPU::CreateRenderTarget2D(renderer, c.size, c.format, L"master"));
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(
            GPU::CreateTextureToBitmapConverter(renderer, IntSize(kW, kH)));
        d3d9::Surface* from = nullptr;
        d3d9::Surface* to = nullptr;
        ASSERT_EQ(bitmap->implementation->GetDeviceTexture()->GetSurfaceLevel(0, &from), d3d9::kOk);
        ASSERT_EQ(target->implementation->GetDeviceTexture()->GetSurfaceLevel(0, &to), d3d9::kOk);
        std::vector<std::uint32_t> waited[kFrames];
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(frame);
            // The gradient with a band of the frame's colour across it,
            // drawn over the picture that is still being read back.
            const d3d9::Rect band{0, 8 * frame, c.size.width, 8 * frame + 8};
            // Copying the gradient over the whole target also wipes out the band of the frame
            // before.
            EXPECT_EQ(device->StretchRect(from, nullptr, to, nullptr, d3d9::TextureFilter::None), d3d9::kOk);
            // Clear works on the bound render target, so the target has to be bound before the
            // band is drawn.
            EXPECT_EQ(device->SetRenderTarget(0, to), d3d9::kOk);
            // The multiplier gives every frame its own colour: 0x402010, 0x804020, 0xC06030, and
            // for the last 0x1008040, whose carry disappears into the full alpha byte and leaves
            // 0x008040.
            EXPECT_EQ(device->Clear(1, &band, d3d9::kClearTarget, 0xFF000000u | (0x402010u * (frame + 1)), 1.0f, 0),
                      d3d9::kOk);
            PixelBuffer* previous = nullptr;
            // Starts reading this frame on stream 0 and hands over the frame before it. On the
            // first call nothing is under way, so success comes with a null picture.
            ASSERT_EQ(converter->ConvertLate(0, target.get(), &previous), GPU::kSuccess);
            if (frame == 0)
                EXPECT_EQ(previous, nullptr);
            else
                EXPECT_EQ(pixels(previous), waited[frame - 1]);
            PixelBuffer* read = nullptr;
            // The target has not changed since ConvertLate, so these pixels are the reference for
            // what the late route must deliver on the next call.
            ASSERT_EQ(converter->Convert(target.get(), &read), GPU::kSuccess);
            waited[frame] = pixels(read);
        }
        // If the frames looked alike, a picture delivered a call too early or too late would go
        // unnoticed.
        EXPECT_NE(waited[0], waited[1]);
        PixelBuffer* last = nullptr;
        ASSERT_EQ(converter->Flush(0, &last), GPU::kSuccess);
        EXPECT_EQ(pixels(last), waited[kFrames - 1]);
        // An empty stream is no error: Flush succeeds and sets the pointer to null, although it
        // held the last picture before.
        EXPECT_EQ(converter->Flush(0, &last), GPU::kSuccess);
        EXPECT_EQ(last, nullptr) << "nothing more under way";
        from->Release();
        to->Release();
    }

    // Streams are apart: a texture of no frame hands over what was under
    // way and starts nothing, and a dropped picture never comes.
    std::unique_ptr<GPU::TextureToBitmapConverter> converter(
        GPU::CreateTextureToBitmapConverter(renderer, IntSize(kW, kH)));
    PixelBuffer* read = nullptr;
    ASSERT_EQ(converter->ConvertLate(0, bitmap.get(), &read), GPU::kSuccess);
    ASSERT_EQ(converter->ConvertLate(1, bitmap.get(), &read), GPU::kSuccess);
    converter->Drop(1);
    ASSERT_EQ(converter->ConvertLate(0, nullptr, &read), GPU::kSuccess);
    ASSERT_NE(read, nullptr);
    // Pixel (10, 20) has blue 40, green 100 and red 10 ^ 20 = 30, which makes 0x1E6428. Dropping
    // stream 1 must leave this picture of stream 0 intact.
    EXPECT_EQ(PixelAt(read, 10, 20), PixelAt(gradient.get(), 10, 20) & 0xFFFFFFu);
    ASSERT_EQ(converter->ConvertLate(1, nullptr, &read), GPU::kSuccess);
    EXPECT_EQ(read, nullptr);
}

TEST_F(TextureFixture, ReadBackFailuresAreReportedWithTheirCodes)
{
    d3d9::test::Controls controls;
    // The second read back loses the device. The refused foreign texture must not use one up, or
    // the first good Convert below would already fail.
    controls.lostOnReadBack = 2;
    controls.profile.refusedTextureSizes = {{100, 100}};
    GPU::RendererD3D* renderer = Make(controls);
    GPU::RendererD3D* other = Make(controls);
    std::unique_ptr<GPU::RenderTarget2D> target(
        GPU::CreateRenderTarget2D(renderer, IntSize(64, 48), GPU::kFormatARGB32, L"deck"));
    std::unique_ptr<GPU::RenderTarget2D> foreign(
        GPU::CreateRenderTarget2D(other, IntSize(64, 48), GPU::kFormatARGB32, L"deck"));

    // One size is refused by the device and the other is empty. In both cases an object still
    // comes back, and the failure is found in its errorFlag and errorCode.
    for (IntSize size : {IntSize(100, 100), IntSize(0, 10)}) {
        std::unique_ptr<GPU::TextureToBitmapConverter> failed(GPU::CreateTextureToBitmapConverter(renderer, size));
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(failed->errorFlag);
        EXPECT_EQ(failed->errorCode, GPU::kErrCreation);
    }

    std::unique_ptr<GPU::TextureToBitmapConverter> converter(
        GPU::CreateTextureToBitmapConverter(renderer, IntSize(32, 24)));
    PixelBuffer* picture = nullptr;
    EXPECT_EQ(converter->Convert(foreign.get(), &picture), GPU::kErrOtherRenderer);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(converter->Convert(target.get(), &picture), GPU::kSuccess);
    // Cleared by hand, so that the null check below is not met by the pointer of the successful
    // call.
    picture = nullptr;
    EXPECT_EQ(converter->Convert(target.get(), &picture), GPU::kErrDeviceLost);
    EXPECT_EQ(picture, nullptr);
    EXPECT_TRUE(trace->Has(L"D3D Device is lost. The display will be reinitialized."));
}

} // namespace
