// The cross-fade of the transparency transitions in the six blend modes, at
// GPU level 1 (fixed-function blending through an intermediate target) and
// level 2 (the blend shaders), against the CPU arithmetic of each level.
#include "tests/effects/transitions/TransitionFixture.h"

#include "effects/transitions/TransparencyTransitionEffect.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Draws the fixture's pictures through TransparencyTransitionEffect and compares the read-back
// output with a picture worked out on the CPU. A test opens the harness at a level, which replaces
// the textures and the target, then makes an effect, sets its mode and draws. Reference runs
// FixedFunction or Shader over each pixel pair, and FirstDifference returns an empty string when
// the pictures match. One test counts heap allocations instead, and one compares the two levels
// with each other. The names are indexed by mode number, so their order must follow the modes.
const char* const kModeNames[] = {"normal", "add", "multiply", "subtract", "minimum", "maximum"};

struct TransitionBlendTest : TransitionFixture {
    // The linear transition in the mode at the position, at the level.
    HarnessPicture DrawLinear(std::int32_t level, std::uint32_t mode, float position)
    {
        // Opening again closes the harness of the call before, so a, b and output change; the
        // returned picture is a read-back and stays usable.
        if (!OpenWithPictures(level))
            return HarnessPicture();
        TransparencyTransitionEffect linear(TransparencyLinear);
        linear.SetBlendMode(mode);
        return Draw(linear, a, b, position);
    }
};

TEST_F(TransitionBlendTest, EveryModeMatchesEachLevelsArithmetic)
{
    for (std::int32_t level : {1, 2}) {
        ASSERT_TRUE(OpenWithPictures(level));
        TransparencyTransitionEffect linear(TransparencyLinear);
        for (std::uint32_t mode = 0; mode < TransitionEffect::kModeCount; ++mode)
            for (float weightB : {0.0f, 0.5f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << "level " << level << ", " << kModeNames[mode] << ", weight B "
                                                << weightB);
                linear.SetBlendMode(mode);
                // The linear fade's weight B equals its position, so one number serves as both;
                // weight A is the rest, 0.5 at 0.5.
                const HarnessPicture got = Draw(linear, a, b, weightB);
                const HarnessPicture want = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
                    return level < 2 ? FixedFunction(mode, pa, pb, weightB)
                                     : Shader(mode, pa, pb, 1 - weightB, weightB);
                });
                EXPECT_EQ(FirstDifference(got, want, 2), "");
            }
    }
}

// A mix is drawn every frame on the render thread: once a sweep of the
// fader has made the device programs of its drawing states, a second sweep,
// in any mode, makes nothing on the heap.
TEST_F(TransitionBlendTest, LaterFramesAllocateNothing)
{
    for (std::int32_t level : {1, 2}) {
        ASSERT_TRUE(OpenWithPictures(level));
        TransparencyTransitionEffect linear(TransparencyLinear);
        for (std::uint32_t mode = 0; mode < TransitionEffect::kModeCount; ++mode) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << kModeNames[mode]);
            linear.SetBlendMode(mode);
            // The first pass visits the same five positions uncounted, so what a mode sets up on
            // first use is in place before the counted pass.
            for (bool counted : {false, true})
                for (float position : {0.0f, 0.3f, 0.5f, 0.7f, 1.0f}) {
                    // Counts from here, so BeginFrame, Render and EndFrame are all covered. Render
                    // is called directly because Draw would add its read-back to the span.
                    AllocationCount allocations;
                    Renderer()->BeginFrame();
                    EXPECT_TRUE(linear.Render(Renderer(), output, a, b, position, Vector2(0, 0), Vector2(1, 1)));
                    Renderer()->EndFrame();
                    if (counted) {
                        EXPECT_EQ(allocations.Get(), 0) << "at " << position;
                    }
                }
        }
    }
}

TEST_F(TransitionBlendTest, ExponentialFadesKeepBothWeights)
{
    ASSERT_TRUE(OpenWithPictures(2));
    for (std::int32_t kind : {TransparencyExponential, TransparencySmoothExponential})
        for (std::uint32_t mode : {TransitionBlendNormal, TransitionBlendAdd})
            for (float x : {0.0f, 0.5f}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << kModeNames[mode] << ", at " << x);
                TransparencyTransitionEffect fade(kind);
                fade.SetBlendMode(mode);
                float weightA = 0, weightB = 0;
                // These weights do not add up to 1: the exponential fade has 0.917915 for both at
                // 0.5. FixedFunction takes only weight B, so the reference has to be Shader with
                // both. Where A and the mix are both 0.8, the sum 1.47 is clamped to 1.
                TransparencyTransitionEffect::ComputeWeights(kind, x, weightA, weightB);
                const HarnessPicture want = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
                    return Shader(mode, pa, pb, weightA, weightB);
                });
                EXPECT_EQ(FirstDifference(Draw(fade, a, b, x), want, 2), "");
            }
}

TEST_F(TransitionBlendTest, LevelsOneAndTwoAgreeOnColourForTheLinearFade)
{
    for (std::uint32_t mode = 0; mode < TransitionEffect::kModeCount; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        const HarnessPicture fixed = DrawLinear(1, mode, 0.3f);
        const HarnessPicture shaded = DrawLinear(2, mode, 0.3f);
        // DrawLinear gives a default picture when the level does not open. The width checks stop
        // the test there, as FirstDifference loops over the size of its second picture.
        ASSERT_EQ(fixed.width, kWidth);
        ASSERT_EQ(shaded.width, kWidth);
        // Alpha is left out because the levels compute it differently. At weight 0.3 over an
        // opaque A, level 1 gives 0.3 * 0.3 + 0.7 = 0.79, while level 2 gives 0.7 + 0.3 * the
        // mix's alpha, which is 1 for an opaque mix.
        EXPECT_EQ(FirstDifference(fixed, shaded, 2, 3), "");
    }
}

TEST_F(TransitionBlendTest, AModeAboveFiveKeepsThePreviousOne)
{
    for (std::int32_t level : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(OpenWithPictures(level));
        TransparencyTransitionEffect linear(TransparencyLinear);
        linear.SetBlendMode(TransitionBlendSubtract);
        linear.SetBlendMode(6);
        // As a signed number this is -1, which a signed check against the upper bound alone would
        // let through.
        linear.SetBlendMode(0xFFFFFFFFu);
        EXPECT_EQ(linear.GetBlendMode(), std::int32_t(TransitionBlendSubtract));
        const HarnessPicture want = Reference(pictureA, pictureB, [&](const Pixel& pa, const Pixel& pb) {
            return level < 2 ? FixedFunction(TransitionBlendSubtract, pa, pb, 1)
                             : Shader(TransitionBlendSubtract, pa, pb, 0, 1);
        });
        // At position 1 the result is the mix alone, so a mode other than subtract would show in
        // the picture.
        EXPECT_EQ(FirstDifference(Draw(linear, a, b, 1), want, 2), "");
    }
}

TEST_F(TransitionBlendTest, AMissingPictureDrawsAsOpaqueBlack)
{
    for (std::int32_t level : {1, 2})
        for (bool missingA : {true, false}) {
            SCOPED_TRACE(testing::Message() << "level " << level << (missingA ? ", no A" : ", no B"));
            ASSERT_TRUE(OpenWithPictures(level));
            TransparencyTransitionEffect linear(TransparencyLinear);
            linear.SetBlendMode(TransitionBlendNormal);
            const HarnessPicture& first = missingA ? black : pictureA;
            const HarnessPicture& second = missingA ? pictureB : black;
            // Opaque matters when B is missing: black with alpha 1 replaces A in the mix, so an A
            // value of 200 comes out as 100 at 0.5. With alpha 0 the mix would be A again and 200
            // would stay.
            const HarnessPicture want = Reference(first, second, [&](const Pixel& pa, const Pixel& pb) {
                return level < 2 ? FixedFunction(TransitionBlendNormal, pa, pb, 0.5f)
                                 : Shader(TransitionBlendNormal, pa, pb, 0.5f, 0.5f);
            });
            const HarnessPicture got = Draw(linear, missingA ? nullptr : a, missingA ? b : nullptr, 0.5f);
            EXPECT_EQ(FirstDifference(got, want, 2), "");
        }
}

} // namespace
