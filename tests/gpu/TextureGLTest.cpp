// Textures on Mesa's software GL: the device format and the route of each
// picture kind over capability profiles, what stages sample, the even-width
// retry, replacement buffers, render targets, volumes and the shared YUV
// surfaces.
#include "TextureFixture.h"

#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexture3D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/d3d/SharedYuvSurfaces.h"
#include "gpu/d3d/TextureImplD3D.h"

#include <cstring>

namespace {

using d3d9::Format;

// The cast is unchecked: it holds because the textures here come from a Direct3D renderer.
GPU::TextureImplD3D* Impl(GPU::Texture* texture)
{
    return static_cast<GPU::TextureImplD3D*>(texture->implementation);
}

// The target has 4 bytes to a pixel, as ReadPixels needs. A failed creation gives an object in
// error, not null, so the pixels read back are what shows it.
std::unique_ptr<GPU::RenderTarget2D> Target(GPU::Renderer* renderer, int width, int height)
{
    return std::unique_ptr<GPU::RenderTarget2D>(
        GPU::CreateRenderTarget2D(renderer, IntSize(width, height), GPU::kFormatARGB32, L"probe"));
}

// What the CPU blitter makes of a picture: the reference every route must meet.
std::vector<std::uint32_t> CpuDecoded(PixelBuffer* picture)
{
    const int w = picture->GetWidth(), h = picture->GetHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    PixelBuffer out;
    // The rows have no padding, so the vector holds the pixels in the same order as ReadPixels
    // gives them and the two can be compared directly.
    out.Set(w, h, pixels.data(), PixelKindBgra32, w * 4, false);
    BlitterService::Get()->Convert(picture, &out);
    return pixels;
}

// Alpha is left out, as the shifts stop at 16. A difference of 1 per channel is allowed, because
// the GPU and the CPU may round the conversion differently.
void ExpectSameRgb(const std::vector<std::uint32_t>& actual, const std::vector<std::uint32_t>& expected,
                   const std::string& what)
{
    // Ends the function when sizes differ, since the loop indexes both lists. This also catches
    // the empty list of a failed read-back.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(static_cast<int>((actual[i] >> shift) & 0xFF), static_cast<int>((expected[i] >> shift) & 0xFF), 1)
                << what << ", pixel " << i << ", shift " << shift;
}

TEST_F(TextureFixture, EachYuvRouteShowsThePictureAsTheCpuBlitterDecodesIt)
{
    struct Case {
        const char* what;
        PixelKind kind;
        bool yuvTexture, yuvSurface;
        Format format;
        bool shared;
    };
    // Each byte order goes through three routes: a YUV texture if the device has one, else a YUV
    // surface converted into an ARGB texture, else conversion on the CPU into an RGB texture. The
    // flags leave just the wanted route open.
    const Case cases[] = {
        {"UYVY, native texture", PixelKindUyvy, true, true, Format::UYVY, false},
        {"UYVY, shared surface", PixelKindUyvy, false, true, Format::A8R8G8B8, true},
        {"UYVY, CPU blitter", PixelKindUyvy, false, false, Format::X8R8G8B8, false},
        {"YUY2, native texture", PixelKindYuy2, true, true, Format::YUY2, false},
        {"YUY2, shared surface", PixelKindYuy2, false, true, Format::A8R8G8B8, true},
        {"YUY2, CPU blitter", PixelKindYuy2, false, false, Format::X8R8G8B8, false},
    };
    for (const Case& c : cases) {
        d3d9::test::Controls controls;
        controls.profile.uyvyTexture = controls.profile.yuy2Texture = c.yuvTexture;
        controls.profile.uyvySurface = controls.profile.yuy2Surface = c.yuvSurface;
        GPU::RendererD3D* renderer = Make(controls);
        Picture picture(4, 2, c.kind);
        FillYuvTestPicture(picture, c.kind == PixelKindUyvy);
        std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer, picture.get()));
        ASSERT_NE(texture, nullptr) << c.what;
        // The format kind names the picture's own encoding on every route, even when the device
        // texture is RGB.
        EXPECT_EQ(texture->formatKind, c.kind == PixelKindUyvy ? GPU::kFormatUYVY : GPU::kFormatYUY2);
        EXPECT_EQ(Impl(texture.get())->GetDeviceFormat(), c.format) << c.what;
        EXPECT_EQ(Impl(texture.get())->UsesSharedSurface(), c.shared) << c.what;
        ASSERT_EQ(texture->Upload(), GPU::kSuccess) << c.what;

        // The target has the picture's size, so one pixel shows one texel and the lists line up.
        auto target = Target(renderer, 4, 2);
        Sample(renderer, Impl(texture.get())->GetBaseTexture(), Impl(target.get())->GetDeviceTexture());
        const std::vector<std::uint32_t> sampled = ReadLevel(Impl(target.get())->GetDeviceTexture());
        ExpectSameRgb(sampled, CpuDecoded(picture.get()), c.what);
        for (std::uint32_t pixel : sampled)
            EXPECT_EQ(pixel >> 24, 0xFFu) << c.what;  // every route gives an opaque picture
        // Textures go before the renderer whose device made them. With the last texture gone, the
        // count of users of the shared surfaces must be back to zero for both codes.
        target.reset();
        texture.reset();
        EXPECT_EQ(GPU::SharedYuvSurfaces::GetCount(Format::UYVY) + GPU::SharedYuvSurfaces::GetCount(Format::YUY2), 0);
        renderers.clear();
    }
}

TEST_F(TextureFixture, PixelKindsChooseTheirFormatsAndRefusedFormatsFallBack)
{
    struct Case {
        const char* what;
        PixelKind kind;
        std::vector<Format> refused;
        bool made;
        Format format;
    };
    // Gray has one fallback, from A8 to A8L8, and none after that. BGRA has none, so refusing its
    // single format leaves no texture at all.
    const Case cases[] = {
        {"gray 8", PixelKindGray8, {}, true, Format::A8},
        {"gray 8, A8 refused", PixelKindGray8, {Format::A8}, true, Format::A8L8},
        {"gray 8, A8 and A8L8 refused", PixelKindGray8, {Format::A8, Format::A8L8}, false, Format::Unknown},
        {"BGR 24", PixelKindBgr24, {}, true, Format::X8R8G8B8},
        {"BGRA 32", PixelKindBgra32, {}, true, Format::A8R8G8B8},
        {"BGRA 32, ARGB refused", PixelKindBgra32, {Format::A8R8G8B8}, false, Format::Unknown},
        {"RGB 24 has no format kind", PixelKindRgb24, {}, false, Format::Unknown},
    };
    for (const Case& c : cases) {
        d3d9::test::Controls controls;
        controls.profile.refusedFormats = c.refused;
        GPU::RendererD3D* renderer = Make(controls);
        Picture picture(4, 2, c.kind);
        std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer, picture.get()));
        // Failure is a null pointer here, so the format is read only when a texture was made.
        ASSERT_EQ(texture != nullptr, c.made) << c.what;
        if (texture) {
            EXPECT_EQ(Impl(texture.get())->GetDeviceFormat(), c.format) << c.what;
        }
        renderers.clear();
    }
}

TEST_F(TextureFixture, AlphaTexturesSampleAsAlphaOnlyAndRgbTexturesAsOpaque)
{
    struct Case {
        const char* what;
        PixelKind kind;
        std::int32_t formatKind;
        std::vector<Format> refused;
        std::uint32_t expected;  // what stage 0 samples, 0xAARRGGBB
    };
    // An A8 texture samples with black colour and its value in alpha. The last two cases upload
    // the same bytes, 10 20 30 5A: the X8 format ignores the fourth byte and reads as opaque, the
    // A8 format keeps 5A.
    const Case cases[] = {
        {"A8", PixelKindGray8, GPU::kFormatAlpha8, {}, 0x5A000000u},
        // A8L8 takes the alpha byte for luminance too.
        {"A8L8", PixelKindGray8, GPU::kFormatAlpha8, {Format::A8}, 0x5A5A5A5Au},
        {"X8R8G8B8", PixelKindBgra32, GPU::kFormatRGB32, {}, 0xFF302010u},
        {"A8R8G8B8", PixelKindBgra32, GPU::kFormatARGB32, {}, 0x5A302010u},
    };
    for (const Case& c : cases) {
        d3d9::test::Controls controls;
        controls.profile.refusedFormats = c.refused;
        GPU::RendererD3D* renderer = Make(controls);
        Picture picture(4, 2, c.kind);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = picture.Row(y) + x * picture->GetBytesPerPixel();
                if (c.kind == PixelKindGray8) {
                    *p = 0x5A;
                } else {
                    // Four different values, so that swapped channels would show in the result.
                    const std::uint8_t bgra[4] = {0x10, 0x20, 0x30, 0x5A};
                    std::memcpy(p, bgra, 4);
                }
            }
        // The format is given, not derived from the picture: the same BGRA bytes can go to an RGB
        // or an ARGB texture.
        std::unique_ptr<GPU::BitmapTexture2D> texture(
            GPU::CreateBitmapTexture2DWithFormat(renderer, picture.get(), c.formatKind));
        ASSERT_NE(texture, nullptr) << c.what;
        auto target = Target(renderer, 4, 2);
        Sample(renderer, Impl(texture.get())->GetBaseTexture(), Impl(target.get())->GetDeviceTexture());
        // The comparison is exact, alpha included, for the 4 x 2 = 8 pixels. There is no Upload
        // call before it, so creation already filled the texture.
        EXPECT_EQ(ReadLevel(Impl(target.get())->GetDeviceTexture()), std::vector<std::uint32_t>(8, c.expected)) << c.what;
        target.reset();
        texture.reset();
        renderers.clear();
    }
}

TEST_F(TextureFixture, ARefusedOddWidthIsRetriedOneColumnNarrower)
{
    d3d9::test::Controls controls;
    // Just this one size is refused, so the retry at 320 succeeds.
    controls.profile.refusedTextureSizes = {{321, 240}};
    GPU::RendererD3D* renderer = Make(controls);
    Picture picture(321, 240, PixelKindBgra32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 321; ++x) {
            // Blue holds the low byte of x and green holds y, so a pixel tells where it came from.
            // A picture squeezed from 321 to 320 columns would not keep these values in place.
            const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255};
            std::memcpy(picture.Row(y) + x * 4, bgra, 4);
        }
    std::unique_ptr<GPU::BitmapTexture2D> texture(
        GPU::CreateBitmapTexture2DWithFormat(renderer, picture.get(), GPU::kFormatRGB32));
    ASSERT_NE(texture, nullptr);
    // The texture reports the size it really has, not that of the picture, and the trace line does
    // the same.
    EXPECT_EQ(texture->size, IntSize(320, 240));
    EXPECT_TRUE(trace->Has(L"BitmapTexture2D 320x240 CREATED"));
    // The texture holds the picture's left 320 columns, not a rescaled copy.
    const std::vector<std::uint32_t> level = ReadLevel(Impl(texture.get())->GetDeviceTexture());
    // Stops the test before the fixed positions below are read from a shorter list.
    ASSERT_EQ(level.size(), 320u * 240u);
    EXPECT_EQ(level[0], 0xFF070000u);
    // 319 is 0x13F, of which the byte keeps 0x3F. The index 239 x 320 + 319 is the last pixel of
    // the narrowed texture.
    EXPECT_EQ(level[239 * 320 + 319], 0xFF07EF3Fu);  // x 319 -> 0x3F, y 239 -> 0xEF
    texture.reset();
    EXPECT_TRUE(trace->Has(L"BitmapTexture2D 320x240 DELETED"));
}

TEST_F(TextureFixture, AnOddWidthYuvPictureRetriedNarrowerShowsItsEvenPart)
{
    struct Case {
        const char* what;
        bool yuvTexture, sharedSurface;
    };
    for (const Case& c : {Case{"native texture", true, false}, Case{"shared surface", false, true},
                          Case{"CPU blitter", false, false}}) {
        const bool sharedSurface = c.sharedSurface;
        d3d9::test::Controls controls;
        controls.profile.uyvyTexture = c.yuvTexture;
        // The native case allows the surface as well, so the texture route has to win when both
        // are open.
        controls.profile.uyvySurface = c.yuvTexture || sharedSurface;
        controls.profile.refusedTextureSizes = {{5, 2}};
        GPU::RendererD3D* renderer = Make(controls);
        // Five columns make two whole pairs and one column over. The fill leaves that last column
        // at zero, and the narrower texture must not show it.
        Picture picture(5, 2, PixelKindUyvy);
        FillYuvTestPicture(picture, true);
        std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer, picture.get()));
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_EQ(texture->size, IntSize(4, 2));
        EXPECT_EQ(Impl(texture.get())->UsesSharedSurface(), sharedSurface);
        auto target = Target(renderer, 4, 2);
        Sample(renderer, Impl(texture.get())->GetBaseTexture(), Impl(target.get())->GetDeviceTexture());
        // The reference is a picture 4 wide with the same two pairs in each row, so the result
        // must equal the even part with no shift or scaling.
        Picture even(4, 2, PixelKindUyvy);
        FillYuvTestPicture(even, true);
        ExpectSameRgb(ReadLevel(Impl(target.get())->GetDeviceTexture()), CpuDecoded(even.get()), c.what);
        target.reset();
        texture.reset();
        renderers.clear();
    }
}

TEST_F(TextureFixture, ALargerTextureFromTheUtilityLibraryIsNotTaken)
{
    // A card that needs powers of two: the utility library would round 6 by
    // 2 up to 8 by 2, which cannot show the picture texel for texel.
    d3d9::test::Controls controls;
    controls.profile.nonPowerOfTwoTextures = false;
    GPU::RendererD3D* renderer = Make(controls);
    // 6 by 2 has one side that is no power of two and is turned down, while 8 by 2 fits as it is
    // and is marked as such.
    Picture odd(6, 2, PixelKindBgra32), square(8, 2, PixelKindBgra32);
    EXPECT_EQ(GPU::CreateBitmapTexture2D(renderer, odd.get()), nullptr);
    std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer, square.get()));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->powerOfTwo);
}

TEST_F(TextureFixture, EmptyPicturesAndSidesOfZeroMakeNoTexture)
{
    GPU::RendererD3D* renderer = Make();
    Picture empty(0, 0, PixelKindBgra32);
    // A bitmap texture that cannot be made is a null pointer, both for an empty picture and for a
    // null one. The render targets below behave differently.
    EXPECT_EQ(GPU::CreateBitmapTexture2D(renderer, empty.get()), nullptr);
    EXPECT_EQ(GPU::CreateBitmapTexture2DWithFormat(renderer, empty.get(), GPU::kFormatRGB32), nullptr);
    EXPECT_EQ(GPU::CreateBitmapTexture2D(renderer, nullptr), nullptr);

    // Clears what the renderer's creation wrote, so that the check at the end sees the targets
    // alone.
    trace->Clear();
    for (IntSize size : {IntSize(0, 16), IntSize(16, -1)}) {
        std::unique_ptr<GPU::RenderTarget2D> target(
            GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, L"empty"));
        // The factory gives back an object in error that still carries its name, so callers have
        // to look at errorFlag, not at the pointer.
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->errorFlag);
        EXPECT_EQ(target->errorCode, GPU::kErrCreation);
        EXPECT_EQ(target->name, L"empty");
    }
    // The targets were destroyed inside the loop, so this covers both ends of their life: a target
    // that was never made logs neither a creation nor a deletion.
    EXPECT_TRUE(trace->Lines().empty());
}

TEST_F(TextureFixture, RenderTargetsFailWithTheFormatOrDeviceCode)
{
    d3d9::test::Controls controls;
    // The two failures differ in where they occur: a format that the device's check refuses gives
    // kErrFormat, while one that fails in the creation call gives kErrDeviceCall.
    controls.profile.refusedFormats = {Format::X8R8G8B8};
    GPU::RendererD3D* renderer = Make(controls);
    std::unique_ptr<GPU::RenderTarget2D> refused(
        GPU::CreateRenderTarget2D(renderer, IntSize(8, 8), GPU::kFormatRGB32, L"rgb"));
    EXPECT_EQ(refused->errorCode, GPU::kErrFormat);
    // A8 is no render-target format for the device.
    std::unique_ptr<GPU::RenderTarget2D> alpha(
        GPU::CreateRenderTarget2D(renderer, IntSize(8, 8), GPU::kFormatAlpha8, L"alpha"));
    EXPECT_EQ(alpha->errorCode, GPU::kErrDeviceCall);
    // After a failure the implementation still exists but has no device texture, so code that
    // samples a target has to expect null.
    EXPECT_EQ(alpha->implementation->GetDeviceTexture(), nullptr);
}

TEST_F(TextureFixture, ARenderTargetPastTheLargestSideIsRefusedByNameNotShrunk)
{
    d3d9::test::Controls controls;
    // A side equal to the limit is still accepted, so 64 passes and 65 is the first to fail.
    controls.profile.maxTextureSize = 64;
    GPU::RendererD3D* renderer = Make(controls);
    std::unique_ptr<GPU::RenderTarget2D> largest(
        GPU::CreateRenderTarget2D(renderer, IntSize(64, 8), GPU::kFormatARGB32, L"largest"));
    EXPECT_FALSE(largest->errorFlag);
    // Each size breaks the limit on one side, first the width and then the height, so both have to
    // be checked.
    for (IntSize size : {IntSize(65, 8), IntSize(8, 100000)}) {
        trace->Clear();
        std::unique_ptr<GPU::RenderTarget2D> target(
            GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, L"too big"));
        EXPECT_TRUE(target->errorFlag);
        EXPECT_EQ(target->errorCode, GPU::kErrCreation);
        // Comparing the whole list shows that exactly one line is logged, giving the target's
        // name, the size asked for and the limit.
        EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Render target \"too big\" of " +
                                                               std::to_wstring(size.width) + L"x" +
                                                               std::to_wstring(size.height) +
                                                               L" refused: the GPU allows at most 64x64"});
    }
}

TEST_F(TextureFixture, ARenderTargetIsDrawnIntoAndThenSampled)
{
    GPU::RendererD3D* renderer = Make();
    std::unique_ptr<GPU::RenderTarget2D> target(
        GPU::CreateRenderTarget2D(renderer, IntSize(8, 4), GPU::kFormatARGB32, L"deck A"));
    ASSERT_FALSE(target->errorFlag);
    EXPECT_EQ(target->name, L"deck A");
    EXPECT_TRUE(target->renderTarget);
    EXPECT_TRUE(trace->Has(L"RenderTarget2D 8x4 CREATED for deck A"));
    // The clear goes to the texture between BeginSceneOnTexture and EndScene; the scene has to end
    // before Sample starts its own.
    ASSERT_EQ(renderer->BeginSceneOnTexture(target.get()), GPU::kSuccess);
    renderer->ClearColor(GPU::Color(0, 0, 1, 1));
    ASSERT_EQ(renderer->EndScene(), GPU::kSuccess);

    // A second target takes the result, since a texture cannot be sampled while it is being drawn
    // into.
    auto probe = Target(renderer, 8, 4);
    Sample(renderer, Impl(target.get())->GetBaseTexture(), Impl(probe.get())->GetDeviceTexture());
    // Opaque blue in all 8 x 4 = 32 pixels.
    EXPECT_EQ(ReadLevel(Impl(probe.get())->GetDeviceTexture()), std::vector<std::uint32_t>(32, 0xFF0000FFu));
    target.reset();
    EXPECT_TRUE(trace->Has(L"RenderTarget2D 8x4 DELETED"));
}

TEST_F(TextureFixture, AReplacementBufferMustHaveTheSameGeometry)
{
    GPU::RendererD3D* renderer = Make();
    // A row is 8 x 4 + 8 = 40 bytes, which the cases below start from.
    Picture first(8, 4, PixelKindBgra32);
    std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer, first.get()));
    ASSERT_NE(texture, nullptr);
    struct Case {
        int width, height;
        PixelKind kind;
        int padding;
        GPU::ErrorCode expected;
    };
    // The padding is chosen so that one property differs at a time. A width of 9 with padding 4
    // again gives 40 bytes, as does BGR at 24 + 16, so the row length cannot be what those two are
    // refused for.
    const Case cases[] = {
        {8, 5, PixelKindBgra32, 8, GPU::kErrSize},    {9, 4, PixelKindBgra32, 4, GPU::kErrSize},
        {8, 4, PixelKindBgra32, 12, GPU::kErrRowBytes}, {8, 4, PixelKindBgr24, 16, GPU::kErrFormat},
        {8, 4, PixelKindBgra32, 8, GPU::kSuccess},
    };
    for (const Case& c : cases) {
        Picture other(c.width, c.height, c.kind, c.padding);
        EXPECT_EQ(texture->SetPixelBuffer(other.get()), c.expected) << c.width << "x" << c.height;
        // A refused buffer leaves the former one in place.
        EXPECT_EQ(texture->GetPixelBuffer() == other.get(), c.expected == GPU::kSuccess);
        // Put back before the next case, because the accepted picture is destroyed at the end of
        // this pass while the texture would still point to it.
        ASSERT_EQ(texture->SetPixelBuffer(first.get()), GPU::kSuccess);
    }
}

TEST_F(TextureFixture, ABufferThatChangedItsGeometryNeedsANewTexture)
{
    // The shared-surface route writes the picture into a surface sized for
    // it: a picture grown in place must not be written there.
    GPU::RendererD3D* renderer = Make();
    // 64 x 32 pixels of 2 bytes, enough for the largest case below, so every geometry describes
    // memory that exists.
    std::vector<std::uint8_t> memory(64 * 32 * 2, 0x80);
    PixelBuffer picture;
    picture.Set(16, 8, memory.data(), PixelKindUyvy, 32, false);
    std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer, &picture));
    ASSERT_NE(texture, nullptr);
    // The default controls lead a UYVY picture to the shared surface, which is the route this test
    // is about.
    ASSERT_TRUE(Impl(texture.get())->UsesSharedSurface());
    EXPECT_TRUE(texture->Shows(&picture));

    struct Case {
        int width, height, bytesPerRow;
        PixelKind kind;
        GPU::ErrorCode upload;
    };
    const Case cases[] = {
        {64, 32, 128, PixelKindUyvy, GPU::kErrSize},
        {16, 8, 64, PixelKindUyvy, GPU::kErrRowBytes},
        {16, 8, 32, PixelKindYuy2, GPU::kErrFormat},
    };
    for (const Case& c : cases) {
        // The object stays the same and only its geometry changes. Comparing addresses alone would
        // miss this, so Shows and Upload look at the geometry again on each call.
        picture.Set(c.width, c.height, memory.data(), c.kind, c.bytesPerRow, false);
        // The first case changes both the size and the row length and reports the size, so that
        // check comes first.
        EXPECT_FALSE(texture->Shows(&picture)) << c.width << "x" << c.height;
        EXPECT_EQ(texture->Upload(), c.upload);
    }
    // With the former geometry back, Upload works again: the earlier refusals leave no lasting
    // error.
    picture.Set(16, 8, memory.data(), PixelKindUyvy, 32, false);
    EXPECT_TRUE(texture->Shows(&picture));
    EXPECT_EQ(texture->Upload(), GPU::kSuccess);
    // Without padding a row is 32 bytes, so the geometry is equal. It is still another buffer, and
    // the texture does not show it.
    Picture other(16, 8, PixelKindUyvy, 0);
    EXPECT_FALSE(texture->Shows(other.get()));
    EXPECT_FALSE(texture->Shows(nullptr));
}

TEST_F(TextureFixture, YuvTexturesShareOneSurfacePerCodeThatGrowsToTheLargestPicture)
{
    GPU::RendererD3D* renderer = Make();
    Picture small(640, 480, PixelKindUyvy), large(720, 576, PixelKindUyvy);
    std::unique_ptr<GPU::BitmapTexture2D> first(GPU::CreateBitmapTexture2D(renderer, small.get()));
    std::unique_ptr<GPU::BitmapTexture2D> second(GPU::CreateBitmapTexture2D(renderer, large.get()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The count is of the textures that use the surface, not of surfaces: two textures, one
    // surface.
    EXPECT_EQ(GPU::SharedYuvSurfaces::GetCount(Format::UYVY), 2);
    EXPECT_EQ(GPU::SharedYuvSurfaces::GetCount(Format::YUY2), 0);
    d3d9::Surface* surface = GPU::SharedYuvSurfaces::Get(Format::UYVY);
    ASSERT_NE(surface, nullptr);
    // The surface grew when the second texture was made, to 720 by 576.
    EXPECT_EQ(surface->GetWidth(), 720u);
    EXPECT_EQ(surface->GetHeight(), 576u);
    // Get hands out a reference, so the caller has to release it.
    surface->Release();
    // The first picture is now smaller than the surface it passes through, and its upload must
    // still succeed.
    EXPECT_EQ(first->Upload(), GPU::kSuccess);
    first.reset();
    // The surface stays as long as one texture uses it. It goes with the last one, after which Get
    // gives null.
    EXPECT_EQ(GPU::SharedYuvSurfaces::GetCount(Format::UYVY), 1);
    second.reset();
    EXPECT_EQ(GPU::SharedYuvSurfaces::GetCount(Format::UYVY), 0);
    EXPECT_EQ(GPU::SharedYuvSurfaces::Get(Format::UYVY), nullptr);
}

TEST_F(TextureFixture, AFailedGrowthLeavesTheSharedSurfaceWorking)
{
    // A 320 by 576 picture after a 640 by 480 one asks for 640 by 576, which
    // the device refuses: the new texture converts on the CPU instead, and
    // the first keeps its surface.
    d3d9::test::Controls controls;
    controls.profile.refusedTextureSizes = {{640, 576}};
    GPU::RendererD3D* renderer = Make(controls);
    Picture wide(640, 480, PixelKindUyvy), tall(320, 576, PixelKindUyvy);
    FillYuvTestPicture(wide, true);
    FillYuvTestPicture(tall, true);
    std::unique_ptr<GPU::BitmapTexture2D> first(GPU::CreateBitmapTexture2D(renderer, wide.get()));
    std::unique_ptr<GPU::BitmapTexture2D> second(GPU::CreateBitmapTexture2D(renderer, tall.get()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Impl(first.get())->UsesSharedSurface());
    EXPECT_FALSE(Impl(second.get())->UsesSharedSurface());
    EXPECT_EQ(Impl(second.get())->GetDeviceFormat(), Format::X8R8G8B8);
    // The texture that fell back to the CPU is not counted, so the surface is freed with the first
    // texture alone.
    EXPECT_EQ(GPU::SharedYuvSurfaces::GetCount(Format::UYVY), 1);
    EXPECT_EQ(first->Upload(), GPU::kSuccess);
    EXPECT_EQ(second->Upload(), GPU::kSuccess);
    // After the refused growth the first texture is uploaded again, and its first 8 pixels are
    // compared: one full run of the four colour pairs.
    const std::vector<std::uint32_t> expected = CpuDecoded(wide.get());
    const std::vector<std::uint32_t> level = ReadLevel(Impl(first.get())->GetDeviceTexture());
    ExpectSameRgb(std::vector<std::uint32_t>(level.begin(), level.begin() + 8),
                  std::vector<std::uint32_t>(expected.begin(), expected.begin() + 8), "first row");
}

TEST_F(TextureFixture, VolumesTakeTheirSlicesFromOneTallPicture)
{
    GPU::RendererD3D* renderer = Make();
    struct Case {
        int height;
        IntSize3 size;
        bool inError;
    };
    // 32 slices of 32 rows need a picture of 1024 rows. One row fewer is refused, as the last
    // slice would read past the end, and so is a volume without rows or slices.
    const Case cases[] = {
        {1024, IntSize3(32, 32, 32), false},
        {1023, IntSize3(32, 32, 32), true},
        {0, IntSize3(32, 0, 0), true},
    };
    for (const Case& c : cases) {
        Picture picture(32, c.height, PixelKindBgra32);
        std::unique_ptr<GPU::BitmapTexture3D> volume(
            GPU::CreateBitmapTexture3D(renderer, picture.get(), c.size, GPU::kFormatARGB32, 0));
        // A volume that fails comes back as an object in error, not as null, unlike a bitmap
        // texture.
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->errorFlag, c.inError) << c.height;
        EXPECT_EQ(volume->errorCode, c.inError ? GPU::kErrCreation : GPU::kSuccess) << c.height;
        EXPECT_EQ(volume->dimensionCount, 3);
        EXPECT_EQ(volume->powerOfTwo, !c.inError);
    }
    // The trace gives width and height but no depth. Each volume is destroyed at the end of its
    // pass, so the deletion line is already there.
    EXPECT_TRUE(trace->Has(L"BitmapTexture3D 32x32 CREATED"));
    EXPECT_TRUE(trace->Has(L"BitmapTexture3D 32x32 DELETED"));
}

TEST_F(TextureFixture, AVolumeSamplesEachSliceFromItsRowsOfThePicture)
{
    GPU::RendererD3D* renderer = Make();
    // 2 by 2 by 2: slice 0 red, slice 1 green.
    Picture picture(2, 4, PixelKindBgra32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            // Rows 0 and 1 are opaque red and form slice 0; rows 2 and 3 are green and form slice
            // 1.
            const std::uint8_t bgra[4] = {0, static_cast<std::uint8_t>(y < 2 ? 0 : 255),
                                          static_cast<std::uint8_t>(y < 2 ? 255 : 0), 255};
            std::memcpy(picture.Row(y) + x * 4, bgra, 4);
        }
    std::unique_ptr<GPU::BitmapTexture3D> volume(
        GPU::CreateBitmapTexture3D(renderer, picture.get(), IntSize3(2, 2, 2), GPU::kFormatARGB32, 0));
    ASSERT_FALSE(volume->errorFlag);
    auto probe = Target(renderer, 2, 2);
    // Depth runs from 0 to 1 over the two slices, so 0.25 is the middle of slice 0 and 0.75, used
    // below, that of slice 1. At the middle, no neighbouring slice can mix in.
    Sample(renderer, Impl(volume.get())->GetBaseTexture(), Impl(probe.get())->GetDeviceTexture(), true, 0.25f);
    EXPECT_EQ(ReadLevel(Impl(probe.get())->GetDeviceTexture()), std::vector<std::uint32_t>(4, 0xFFFF0000u));

    // A new picture in the same buffer reaches the volume with Upload.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            picture.Row(y)[x * 4] = 255;
    // Setting the blue byte everywhere turns the green slice to cyan, 0xFF00FFFF. The volume shows
    // it only after Upload copies the buffer again.
    ASSERT_EQ(volume->Upload(), GPU::kSuccess);
    Sample(renderer, Impl(volume.get())->GetBaseTexture(), Impl(probe.get())->GetDeviceTexture(), true, 0.75f);
    EXPECT_EQ(ReadLevel(Impl(probe.get())->GetDeviceTexture()), std::vector<std::uint32_t>(4, 0xFF00FFFFu));

    Picture shorter(2, 3, PixelKindBgra32);
    // Two slices of two rows need 4 rows, so 3 are too few, and the volume keeps its former
    // buffer.
    EXPECT_EQ(volume->SetPixelBuffer(shorter.get()), GPU::kErrSize);
    EXPECT_EQ(volume->GetPixelBuffer(), picture.get());
}

} // namespace
