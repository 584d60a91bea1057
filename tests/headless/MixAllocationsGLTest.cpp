// The render thread's frames of a whole mix allocate nothing once the mix
// has settled: the graph's elements (a still and a movie on the decks, a
// still as the background), the effects, the fused passes, the blenders,
// the master effect and the presentation with the previews. The count runs on the
// render thread from the hand-over of a frame well after the start to that
// of the last one, so that one allocation a frame shows at once.
#include "engine/offscreen/HeadlessEngine.h"
#include "gpu/display/PointwisePasses.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// The first frames make what the mix keeps: the pooled targets, the
// stages' programs, the textures of the pictures.
constexpr std::size_t kSettledFrame = 4;
constexpr int kFrames = 12;

struct MixAllocationsGLTest : ::testing::Test {
    // Every translation done before the draw that needs it: which frames
    // draw their stages in one pass does not depend on the worker's pace.
    void SetUp() override { GPU::PointwisePasses::SetTestControls(true, false); }
    void TearDown() override { GPU::PointwisePasses::SetTestControls(false, false); }

    TempDir dir;
};

} // namespace

TEST_F(MixAllocationsGLTest, TheSettledFramesOfAMixAllocateNothing)
{
    const std::string red = StillOf(dir.Path(), "red", 0xFF0000);
    const std::string green = StillOf(dir.Path(), "green", 0x00FF00);
    const std::string movie = MjpegMovie(64, 48, 25, 2);
    ASSERT_FALSE(red.empty() || green.empty() || movie.empty());
    MixProject project;
    project.Cell(0, 0).path = green;
    project.Cell(0, 0).effect = "Invert";
    project.Cell(0, 1).path = movie;
    project.Cell(0, 1).effect = "Motion Blur";
    project.Cell(0, 1).blendingMode = 1;
    ASSERT_TRUE(project.Write(dir.File("mix.xml")));
    ASSERT_TRUE(WriteMixPreferences(dir.File("prefs.xml"), {{"BACKGROUND", red}}));

    for (const bool fusion : {true, false}) {
        SCOPED_TRACE(fusion ? "stages fused" : "every stage in a pass of its own");
        HeadlessOptions options;
        options.project = dir.WideFile("mix.xml");
        options.preferences = dir.WideFile("prefs.xml");
        options.size = IntSize(64, 48);
        options.frames = kFrames;
        options.fusion = fusion;
        options.previews = true;
        // Frames arrive with their timing only: no picture to fill on the
        // render thread, whatever the pace of the pictures' recycling.
        options.keepPictures = false;
        options.decks[0] = {0, 0};
        options.decks[1] = {0, 1};
        options.transition = L"Linear Transparency";
        options.masterEffect = L"Invert";
        options.settings = {{L"MXAB", 0.5f}, {L"MASTER_FX", 1}, {L"FXMM", 0.5f}};
        // Made, read and ended on the render thread, which it counts.
        std::optional<AllocationCount> counting;
        int allocations = -1;
        options.onFrameTaken = [&](std::size_t frame) {
            if (frame == kSettledFrame)
                counting.emplace();
            if (frame == std::size_t(kFrames - 1) && counting) {
                allocations = counting->Get();
                counting.reset();
            }
        };
        std::vector<HeadlessFrame> frames;
        std::string error;
        ASSERT_EQ(HeadlessEngine::Render(options, frames, error), HeadlessResult::Ok) << error;
        ASSERT_EQ(frames.size(), std::size_t(kFrames));
        EXPECT_EQ(allocations, 0) << "allocations in frames " << kSettledFrame + 1 << " to " << kFrames - 1;
    }
}
