// Pending pointwise pictures drawn where they are needed: into their own
// targets, and straight at a smaller size, where every pixel must be the
// one a nearest-texel scaling of the full-size pass gives.
#include "TextureFixture.h"

#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/PointwisePicture.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/textures/TextureToBitmapConverter.h"

#include <cstring>

namespace {

// The function's name stands twice, once as a string and once in the shader text, and both must
// agree. The number is how many pictures it reads: only a here, a and b in the next one.
const GPU::PointwiseFunction kNegative = {
    "negative", 1, "float4 negative(float4 a, float4 b, float4 k) { return float4(1.0 - a.rgb, 1.0); }"};
// The weights come in through k.x and k.y. They may add up to more than 1, so saturate limits the
// sum to 0 to 1.
const GPU::PointwiseFunction kWeighed = {
    "weighed", 2, "float4 weighed(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * b); }"};

// Holds a renderer, the active passes and a chain of two picture nodes, and owns every picture,
// texture and target that a test makes.
struct PointwisePicturesFixture : TextureFixture {
    void SetUp() override
    {
        TextureFixture::SetUp();
        renderer = Make(d3d9::test::Controls{}, kW, kH);
        ASSERT_NE(renderer, nullptr);
        GPULevelService::GetInstance()->ApplyCaps(renderer->GetCaps());
        // The test controls are set before Create, so that the new passes are made under them. The
        // second test keeps to the same order.
        GPU::PointwisePasses::SetTestControls(true, false);
        ASSERT_TRUE(GPU::PointwisePasses::Create(renderer));
        passes = GPU::PointwisePasses::Active();
        ASSERT_TRUE(passes->Prepare(kNegative) && passes->Prepare(kWeighed));
    }
    void TearDown() override
    {
        // The passes were created on the renderer, so they are released before the base fixture
        // takes its part down. The controls are global and are put back for later tests.
        GPU::PointwisePasses::Release();
        GPU::PointwisePasses::SetTestControls(false, false);
        TextureFixture::TearDown();
    }
    GPU::BitmapTexture2D* Pattern(int seed)
    {
        pictures.emplace_back(std::make_unique<Picture>(kW, kH, PixelKindBgra32));
        Picture& picture = *pictures.back();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Neighbours differ by 4 in blue along a row and by 5 in green from row to row, so
                // a sample one texel off shows. Values past 255 wrap: x = 63 with seed 91 gives
                // 343, stored as 87. The seed keeps two patterns apart.
                const std::uint8_t bgra[4] = {std::uint8_t(x * 4 + seed), std::uint8_t(y * 5), std::uint8_t((x ^ y) * 7),
                                              255};
                std::memcpy(picture.Row(y) + x * 4, bgra, 4);
            }
        textures.emplace_back(GPU::CreateBitmapTexture2DWithFormat(renderer, picture.get(), GPU::kFormatRGB32));
        return textures.back().get();
    }
    GPU::RenderTarget2D* Target(IntSize size)
    {
        targets.emplace_back(GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, L"target"));
        return targets.back().get();
    }
    // The texture read back at the size: straight when it is of that size,
    // else scaled by the device's nearest-texel copy.
    std::vector<std::uint32_t> ReadAt(GPU::Texture2D* texture, IntSize size, d3d9::WorkCounts* work = nullptr)
    {
        // Counted before the converter is made, so that all the work the reading causes falls into
        // the difference.
        const d3d9::WorkCounts before = renderer->GetDevice()->GetWorkCounts();
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(GPU::CreateTextureToBitmapConverter(renderer, size));
        PixelBuffer* read = nullptr;
        EXPECT_EQ(converter->Convert(texture, &read), GPU::kSuccess);
        std::vector<std::uint32_t> pixels;
        // When the conversion gives no buffer, the loop does not run and the result is empty,
        // which then differs from any real picture.
        for (int y = 0; read && y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, read->GetRow(y) + x * 4, 4);
                // Alpha is masked out, so only the colours are compared.
                pixels.push_back(pixel & 0xFFFFFFu);
            }
        if (work) {
            // The device's counters keep running, so the work of this reading is the difference.
            // Only the full-target draws and the copies are filled in; the other two fields are
            // set to 0.
            const d3d9::WorkCounts after = renderer->GetDevice()->GetWorkCounts();
            *work = {after.fullTargetDraws - before.fullTargetDraws, 0, after.copies - before.copies, 0};
        }
        return pixels;
    }

    // The negative of a, weighed with b: two stages, pending, each with a
    // target of its own.
    void SetChain(GPU::Texture2D* a, GPU::Texture2D* b, float weightA, float weightB)
    {
        // The second stage reads the first through the address of its node, not through a finished
        // texture, which lets both be drawn in one pass. With weights 0.7 and 0.45, a channel of
        // 0.2 in a and 0.6 in b gives 0.7 * 0.8 + 0.45 * 0.6 = 0.83.
        GPU::PointwiseStage first, second;
        first.function = &kNegative;
        second.function = &kWeighed;
        second.constants[0] = weightA;
        second.constants[1] = weightB;
        negative.Set(first, GPU::Picture(a), GPU::Picture(), Target({kW, kH}), nullptr);
        weighed.Set(second, GPU::Picture(&negative), GPU::Picture(b), Target({kW, kH}), nullptr);
    }

    static constexpr int kW = 64, kH = 48;
    GPU::PointwiseNode negative, weighed;
    GPU::RendererD3D* renderer = nullptr;
    GPU::PointwisePasses* passes = nullptr;
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::unique_ptr<GPU::BitmapTexture2D>> textures;
    std::vector<std::unique_ptr<GPU::RenderTarget2D>> targets;
};

TEST_F(PointwisePicturesFixture, APendingPictureDrawnSmallerShowsTheScaledPixelsOfItsFullSizePass)
{
    GPU::Texture2D* a = Pattern(0);
    GPU::Texture2D* b = Pattern(91);
    // The sizes cover an uneven shrink of both sides, a shrink of the height alone, one pixel less
    // on each side, where a rounding slip in choosing texels shows easily, and a very strong
    // shrink.
    for (const IntSize size : {IntSize(24, 18), IntSize(kW, 20), IntSize(63, 47), IntSize(5, 3)}) {
        SCOPED_TRACE(std::to_string(size.width) + " by " + std::to_string(size.height));
        // Set again in every round, because the full-size draw at the end of the last one left the
        // picture drawn and no longer pending.
        SetChain(a, b, 0.7f, 0.45f);
        GPU::RenderTarget2D* small = Target(size);
        d3d9::WorkCounts work;
        const int before = passes->GetPassCount();
        // Both stages run in a single pass straight into the small target. Their own targets are
        // not filled, so both nodes must still count as pending.
        weighed.DrawInto(small, true);
        EXPECT_EQ(passes->GetPassCount() - before, 1);
        EXPECT_FALSE(weighed.IsDrawn());
        EXPECT_FALSE(negative.IsDrawn());
        const std::vector<std::uint32_t> direct = ReadAt(small, size, &work);
        // The target already has the size asked for, so reading it takes no scaling copy and shows
        // the pixels exactly as drawn.
        EXPECT_EQ(work.copies, 0u);

        // Now the same picture is drawn at 64 by 48 into its own target. Reading that at the small
        // size takes one nearest-texel copy, the reference for the direct draw.
        GPU::Texture2D* full = weighed.Draw();
        EXPECT_TRUE(weighed.IsDrawn());
        const std::vector<std::uint32_t> scaled = ReadAt(full, size, &work);
        EXPECT_EQ(work.copies, 1u);
        EXPECT_EQ(direct, scaled);
    }
}

TEST_F(PointwisePicturesFixture, ATreeWhoseShaderFailedIsDrawnStageByStageWithTheSamePixels)
{
    GPU::Texture2D* a = Pattern(3);
    GPU::Texture2D* b = Pattern(40);
    SetChain(a, b, 0.5f, 0.5f);
    // The reference, drawn while the joined shader still works. Its pixels are read out now,
    // because the chain is given new targets below.
    const std::vector<std::uint32_t> fused = ReadAt(weighed.Draw(), {kW, kH});

    // Shaders of longer trees fail from now on: each stage is drawn alone.
    GPU::PointwisePasses::Release();
    // The controls have to change between Release and Create, so that the new passes are the ones
    // whose longer shaders fail.
    GPU::PointwisePasses::SetTestControls(true, true);
    ASSERT_TRUE(GPU::PointwisePasses::Create(renderer));
    passes = GPU::PointwisePasses::Active();
    // The new passes know neither function yet. Preparing still succeeds, since only the shaders
    // of longer trees fail.
    ASSERT_TRUE(passes->Prepare(kNegative) && passes->Prepare(kWeighed));
    // The picture was drawn above, so the chain is set anew to make it pending again.
    SetChain(a, b, 0.5f, 0.5f);
    EXPECT_EQ(ReadAt(weighed.Draw(), {kW, kH}), fused);
    // Two stages drawn alone are two passes. The number is compared without a starting value,
    // because these passes have drawn nothing before.
    EXPECT_EQ(passes->GetPassCount(), 2);
    // The second stage can now only read the first as a finished texture, so the first has been
    // drawn into its own target.
    EXPECT_TRUE(negative.IsDrawn());
    EXPECT_GE(passes->GetFailedShapes(), 1);
}

} // namespace
