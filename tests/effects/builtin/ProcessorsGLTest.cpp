// Contrast, Invert and Motion Blur drawn off screen and read back.
#include "tests/effects/HarnessFixture.h"

#include "effects/builtin/ContrastProcessor.h"
#include "effects/builtin/InvertProcessor.h"
#include "effects/builtin/MotionBlurProcessor.h"
#include "gpu/GPULevelService.h"

#include <wx/string.h>

namespace {

// Checks the pictures of three effects against the same arithmetic done on the CPU, with small
// tolerances for rounding. It also covers the frames an effect declines: RunFrame then returns
// false, the target keeps its fill and no scene is left open. Processors that keep earlier frames
// are started anew wherever a check depends on a first frame.
TEST_F(HarnessFixture, ContrastGivesInputPlusBTimesOnePlusCAtBothLevels)
{
    struct Case {
        const char* what;
        int count;
        float p, c;
    };
    // The last case passes a count of 0. Reading zeros darkens the picture by half, whereas
    // falling back to the defaults of 0.5 and 0 would leave it unchanged, so the two can be told
    // apart.
    const Case cases[] = {
        {"brighter", 2, 1.0f, 0.0f},   {"darker", 2, 0.0f, 0.0f},         {"darker, doubled", 2, 0.5f, 1.0f},
        {"off both defaults", 2, 0.3f, 0.7f}, {"no parameters reads zeros", 0, 0.0f, 0.0f},
    };
    for (std::int32_t level : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(Open(level));
        const HarnessPicture inputs[] = {HarnessPictures::Ramp(kWidth, kHeight),
                                         HarnessPictures::Marker(kWidth, kHeight)};
        Contrast contrast;
        std::unique_ptr<Processor> processor = Start(contrast);
        ASSERT_NE(processor, nullptr);
        GPU::RenderTarget2D* output = harness.AddTarget();
        for (const HarnessPicture& in : inputs) {
            GPU::BitmapTexture2D* input = harness.AddTexture(in);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                const float parameters[2] = {c.p, c.c};
                ASSERT_TRUE(harness.RunFrame(*processor, 0.0, output, input, c.count, parameters));
                // For p = 0.5 and c = 1 this gives b = -0.5, so an input of 0.75 becomes (0.75 -
                // 0.5) * 2 = 0.5.
                const float b = c.p - 0.5f - 0.5f * c.c;
                const HarnessPicture expected =
                    Map(in, [&](float v) { return (v + b) * (1 + c.c); }, level == 0 ? 255 : -1);
                EXPECT_LE(Distance(Read(output), expected, true), 2);
            }
        }
        // Taken down from the inside out: the processor, then what the effect holds on the GPU,
        // then the device, so that the next level opens afresh.
        processor->StopForward();
        processor.reset();
        contrast.ReleaseGPUResources();
        harness.Close();
    }
}

TEST_F(HarnessFixture, ContrastAtItsDefaultsDrawsNothing)
{
    for (std::int32_t level : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(Open(level));
        Contrast contrast;
        std::unique_ptr<Processor> processor = Start(contrast);
        ASSERT_NE(processor, nullptr);
        GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));
        GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
        // Here b is 0 and the factor 1, so the result would equal the input; the processor reports
        // false instead of drawing a copy.
        const float neutral[2] = {0.5f, 0.0f};
        EXPECT_FALSE(harness.RunFrame(*processor, 0.0, output, input, 2, neutral));
        EXPECT_EQ(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, kUntouched), true), 0);
        // Declining a frame must not leave a scene begun, or the next frame would start inside it.
        EXPECT_FALSE(Renderer()->IsInsideScene());
        // Just enough to leave the neutral case. The factor is 1.0001 and b is -0.00005, far less
        // than one step of 1/255, so the effect draws but the picture still matches the input.
        const float nudged[2] = {0.5f, 0.0001f};
        EXPECT_TRUE(harness.RunFrame(*processor, 0.0, output, input, 2, nudged));
        EXPECT_LE(Distance(Read(output), HarnessPictures::Ramp(kWidth, kHeight), false), 1);
        processor.reset();
        harness.Close();
    }
}

TEST_F(HarnessFixture, InvertMakesBlackWhiteAndTwoPassesGiveTheInputBack)
{
    ASSERT_TRUE(Open(0));
    Invert invert;
    std::unique_ptr<Processor> first = Start(invert);
    // Two processors of one effect run side by side, so neither may disturb the other through the
    // effect they share.
    std::unique_ptr<Processor> second = Start(invert);
    ASSERT_TRUE(first && second);
    GPU::RenderTarget2D* once = harness.AddTarget();
    GPU::RenderTarget2D* twice = harness.AddTarget();

    // The input's alpha is 0 as well, and the expected white is opaque.
    GPU::BitmapTexture2D* black = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, 0x00000000u));
    ASSERT_TRUE(harness.RunFrame(*first, 0.0, once, black, 0, nullptr));
    EXPECT_EQ(Distance(Read(once), HarnessPictures::Solid(kWidth, kHeight, 0xFFFFFFFFu), true), 0);

    const HarnessPicture ramp = HarnessPictures::Ramp(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(ramp);
    ASSERT_TRUE(harness.RunFrame(*first, 0.1, once, input, 0, nullptr));
    EXPECT_LE(Distance(Read(once), Map(ramp, [](float v) { return 1 - v; }, 255), true), 1);
    // The first pass's target is now the input, so the second pass needs a target of its own: a
    // texture cannot be read while it is being drawn to.
    ASSERT_TRUE(harness.RunFrame(*second, 0.1, twice, once, 0, nullptr));
    EXPECT_LE(Distance(Read(twice), ramp, true), 1);
}

TEST_F(HarnessFixture, MotionBlurTakesTheFirstFrameWholeThenBlendsAndBurns)
{
    ASSERT_TRUE(Open(0));
    MotionBlur blur;
    const HarnessPicture old = HarnessPictures::Ramp(kWidth, kHeight);
    const HarnessPicture fresh = HarnessPictures::Checker(kWidth, kHeight, 8);
    GPU::BitmapTexture2D* oldInput = harness.AddTexture(old);
    GPU::BitmapTexture2D* freshInput = harness.AddTexture(fresh);
    GPU::RenderTarget2D* output = harness.AddTarget();

    std::unique_ptr<Processor> processor = Start(blur);
    ASSERT_NE(processor, nullptr);
    const float defaults[2] = {0.5f, 0.0f};
    ASSERT_TRUE(harness.RunFrame(*processor, 0.0, output, oldInput, 2, defaults));
    EXPECT_LE(Distance(Read(output), old, false), 1) << "frame 0 is the input";
    ASSERT_TRUE(harness.RunFrame(*processor, 1.0 / 30, output, freshInput, 2, defaults));
    HarnessPicture expected(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Alpha is set opaque and only the three colours are mixed. A new value of 100 over an
            // old one of 200 gives 26 + 74% of 200 = 174. The weights add up to 1, so a channel
            // cannot spill into the next one.
            std::uint32_t pixel = 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch)
                pixel |= std::uint32_t(std::lround(0.26f * fresh.Channel(x, y, ch) + 0.74f * old.Channel(x, y, ch)))
                         << (8 * ch);
            expected.At(x, y) = pixel;
        }
    EXPECT_LE(Distance(Read(output), expected, false), 2) << "frame 1 is 0.26 new + 0.74 old";
    processor->StopForward();

    // Burn 1 at blur level 1 adds the accumulator and a quarter of the input
    // once more: 2.25 times the first frame, so bright parts saturate.
    const float burn[2] = {1.0f, 1.0f};
    struct Burnt {
        std::uint32_t input;
        int expected;
    };
    // 0x60 is 96, and 96 * 2.25 = 216 still fits. 0xA0 is 160, which would give 360 and has to
    // stop at 255 instead of wrapping round.
    for (const Burnt& b : {Burnt{0xFF606060u, 216}, Burnt{0xFFA0A0A0u, 255}}) {
        SCOPED_TRACE(b.expected);
        // A new processor for each grey: the factor of 2.25 holds for a first frame, before
        // anything has been accumulated.
        std::unique_ptr<Processor> burning = Start(blur);
        ASSERT_NE(burning, nullptr);
        GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, b.input));
        ASSERT_TRUE(harness.RunFrame(*burning, 0.0, output, input, 2, burn));
        const std::uint32_t grey = std::uint32_t(b.expected);
        EXPECT_LE(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, 0xFF000000u | grey << 16 | grey << 8 | grey),
                           false),
                  2);
    }
}

TEST_F(HarnessFixture, AMissingOrBrokenInputDrawsNothing)
{
    ASSERT_TRUE(Open(0));
    PixelBuffer empty;
    // An empty pixel buffer yields a texture object that exists but is in error, which a null
    // check alone would not catch. The assertion below makes sure the case is really set up.
    GPU::BitmapTexture2D broken(Renderer(), &empty, GPU::kFormatARGB32);
    ASSERT_TRUE(broken.errorFlag);
    Contrast contrast;
    Invert invert;
    MotionBlur blur;
    // Away from Contrast's neutral 0.5 and 0, where it declines to draw even with a good input; a
    // false result here therefore comes from the input.
    const float parameters[2] = {0.3f, 0.7f};
    // The element type is spelled out because the three pointers have different types, from which
    // no common one is deduced.
    for (Effect* effect : std::initializer_list<Effect*>{&contrast, &invert, &blur}) {
        for (GPU::Texture2D* input : {static_cast<GPU::Texture2D*>(nullptr), static_cast<GPU::Texture2D*>(&broken)}) {
            SCOPED_TRACE(testing::Message() << wxString(effect->GetName()).utf8_str().data() << ", input "
                                            << (input ? "in error" : "null"));
            std::unique_ptr<Processor> processor = Start(*effect);
            // Starting has to succeed, as the processor does not see the input until RunFrame.
            ASSERT_NE(processor, nullptr);
            GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
            EXPECT_FALSE(harness.RunFrame(*processor, 0.0, output, input, 2, parameters));
            EXPECT_FALSE(Renderer()->IsInsideScene());
            EXPECT_EQ(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, kUntouched), true), 0);
        }
    }
}

} // namespace
