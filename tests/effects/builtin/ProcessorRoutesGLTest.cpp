// Invert and Motion Blur take a shader route from GPU level 2 on: the same
// pictures as the fixed-function passes of level 1, frame after frame, in
// fewer full-target draws and without clears.
#include "tests/effects/HarnessFixture.h"

#include "effects/builtin/InvertProcessor.h"
#include "effects/builtin/MotionBlurProcessor.h"
#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"

#include <vector>

namespace {

// Feeds the same four inputs to an effect at level 1 and then at levels 2 and 4, comparing the
// pictures frame by frame and the device's work in the last frame. Run opens the harness, starts a
// new processor, collects the outputs and closes everything again, so one effect object can be
// carried from level to level. The level 1 pictures serve as the reference, so that run has to
// come first.
struct RouteCase {
    const char* what;
    std::vector<float> parameters;
    // What shaders round differently from fixed-function blending.
    int tolerance;
    // Per frame after the first: fixed-function, then shader route.
    std::uint64_t fixedDraws, fixedClears, shaderDraws;
};

struct RoutesFixture : HarnessFixture {
    // The cast is unchecked: it relies on the renderer being the Direct3D one, and on the harness
    // being open.
    d3d9::WorkCounts Work() { return static_cast<GPU::RendererD3D*>(Renderer())->GetDevice()->GetWorkCounts(); }

    // The outputs of four frames over changing inputs (the last one with
    // alpha), and the device's work in the last frame.
    std::vector<HarnessPicture> Run(std::int32_t level, Effect& effect, const RouteCase& c, d3d9::WorkCounts& last)
    {
        std::vector<HarnessPicture> outputs;
        // A fatal assertion cannot be used in a function that returns a value, so a failure gives
        // an empty list and the caller checks the size.
        if (!Open(level))
            return outputs;
        {
            // The inner scope destroys the processor before the effect's resources are released
            // and the harness is closed.
            std::unique_ptr<Processor> processor = Start(effect);
            if (!processor)
                return outputs;
            const HarnessPicture inputs[] = {HarnessPictures::Ramp(kWidth, kHeight),
                                             HarnessPictures::Checker(kWidth, kHeight, 8),
                                             HarnessPictures::Ramp(kWidth, kHeight),
                                             HarnessPictures::Marker(kWidth, kHeight)};
            GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
            double time = 0;
            for (const HarnessPicture& in : inputs) {
                GPU::BitmapTexture2D* input = harness.AddTexture(in);
                // The counters are running totals, so a frame's work is the difference between two
                // readings. They are read right around RunFrame to keep the making of the input
                // texture and the later read back out of the count.
                const d3d9::WorkCounts before = Work();
                EXPECT_TRUE(harness.RunFrame(*processor, time, output, input, int(c.parameters.size()),
                                             c.parameters.data()));
                const d3d9::WorkCounts after = Work();
                // Overwritten on every pass, so the caller gets the fourth frame's work, when the
                // first frame's special handling is over.
                last = {after.fullTargetDraws - before.fullTargetDraws, after.clears - before.clears,
                        after.copies - before.copies, after.readBacks - before.readBacks};
                outputs.push_back(Read(output));
                time += 1.0 / 25;
            }
            processor->StopForward();
        }
        effect.ReleaseGPUResources();
        harness.Close();
        return outputs;
    }
};

TEST_F(RoutesFixture, ChangedEffectsDrawTheSamePicturesAtLevelsOneTwoAndFour)
{
    Invert invert;
    MotionBlur blur;
    struct EffectCase {
        Effect* effect;
        RouteCase route;
    };
    // The numbers after the parameters are tolerance, fixed draws, fixed clears and shader draws.
    // Invert must match exactly while going from 3 draws to 1; Motion Blur may differ by 1 and
    // goes from 4 draws and 2 clears to 2 draws.
    const EffectCase cases[] = {
        {&invert, {"invert", {}, 0, 3, 0, 1}},
        {&blur, {"motion blur at its defaults", {0.5f, 0.0f}, 1, 4, 2, 2}},
        {&blur, {"motion blur burning", {0.7f, 0.6f}, 1, 4, 2, 2}},
        {&blur, {"motion blur saturating", {1.0f, 1.0f}, 1, 4, 2, 2}},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.route.what);
        d3d9::WorkCounts work;
        const std::vector<HarnessPicture> fixed = Run(1, *c.effect, c.route, work);
        ASSERT_EQ(fixed.size(), 4u);
        EXPECT_EQ(work.fullTargetDraws, c.route.fixedDraws);
        EXPECT_EQ(work.clears, c.route.fixedClears);
        for (std::int32_t level : {2, 4}) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            const std::vector<HarnessPicture> shaded = Run(level, *c.effect, c.route, work);
            ASSERT_EQ(shaded.size(), fixed.size());
            // Every frame is compared, not just the last, so a difference in the first frame
            // cannot be hidden by later blending.
            for (std::size_t frame = 0; frame < fixed.size(); ++frame)
                EXPECT_LE(Distance(shaded[frame], fixed[frame], true), c.route.tolerance) << "frame " << frame;
            EXPECT_EQ(work.fullTargetDraws, c.route.shaderDraws);
            EXPECT_EQ(work.clears, 0u);
            EXPECT_EQ(work.copies, 0u);
        }
    }
}

} // namespace
