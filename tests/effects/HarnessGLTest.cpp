// The harness itself: what it prepares, and that a plain copy through it is
// exact, so that the processors' tests measure the processors.
#include "HarnessFixture.h"

#include "gpu/GPULevelService.h"
#include "tests/support/TempDir.h"

namespace {

// Checks the off-screen harness on its own, before the processor tests rely on it: a copied
// picture comes back bit for bit, a forced GPU level is kept, the shared GPU objects exist, and
// pictures survive being saved as PNG. A test opens the harness first and then draws between
// BeginFrame and EndFrame, with the target pool's EndFrame after the renderer's.
TEST_F(HarnessFixture, APlainSurfaceCopiesTheMarkerExactlyFrameAfterFrame)
{
    ASSERT_TRUE(Open(-1));
    EXPECT_EQ(harness.GetLevel(), 4) << "llvmpipe runs everything";
    const HarnessPicture marker = HarnessPictures::Marker(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(marker);
    // The target starts in a colour of its own, so a copy that draws nothing in the first frame
    // cannot pass for the marker.
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Renderer()->BeginFrame();
        ASSERT_TRUE(harness.CopyFrame(output, input));
        Renderer()->EndFrame();
        RenderTargetPool::GetInstance()->EndFrame();
        const HarnessPicture copy = Read(output);
        // With alpha included and a limit of 0, all four channels of every pixel must match
        // exactly.
        EXPECT_EQ(Distance(copy, marker, true), 0);
    }
}

TEST_F(HarnessFixture, TheForcedLevelHoldsAndTheSharedObjectsExist)
{
    // The machine would offer level 4, as the test above expects, so reading back 1 shows that the
    // request won over detection.
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(GPULevelService::GetInstance()->GetLevel(), 1);
    EXPECT_EQ(Renderer()->GetBackBufferSize().width, kWidth);
    EXPECT_EQ(RenderTargetPool::GetInstance()->GetTargetSize().height, kHeight);
    EXPECT_NE(GPUResourceService::GetInstance()->GetSharedTarget1(), nullptr);
    EXPECT_NE(RenderTargetPool::GetInstance()->Acquire(L"test"), nullptr);
}

TEST_F(HarnessFixture, PicturesSurviveAPngRoundTrip)
{
    const TempDir dir;
    const std::string path = dir.File("marker.png");
    const HarnessPicture marker = HarnessPictures::Marker(16, 12);
    std::string error;
    ASSERT_TRUE(WritePng(marker, path, error)) << error;
    HarnessPicture back;
    ASSERT_TRUE(ReadPicture(path, back, error)) << error;
    EXPECT_EQ(back.pixels, marker.pixels);
    // With the file gone, the same path must now fail and fill in the error text.
    std::remove(path.c_str());
    EXPECT_FALSE(ReadPicture(path, back, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
