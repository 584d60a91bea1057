// Irisation, Split Scrolling and Twirl Feedback drawn off screen and read
// back over several frames.
#include "HarnessFixture.h"

#include "effects/EffectGeometry.h"
#include "effects/builtin/IrisationProcessor.h"
#include "effects/builtin/LarsenSimpleProcessor.h"
#include "effects/builtin/SplitScrollingProcessor.h"
#include "effects/builtin/TwirlFeedbackProcessor.h"

namespace {

// The mean column of a channel's brightness over a row.
double Centroid(const HarnessPicture& picture, int row, int channel)
{
    // Each column counts by its brightness, so a bar over columns 24 to 39 has its centre at 31.5,
    // and soft edges shift the result by fractions of a pixel.
    double sum = 0, weighted = 0;
    for (int x = 0; x < picture.width; ++x) {
        sum += picture.Channel(x, row, channel);
        weighted += double(x) * picture.Channel(x, row, channel);
    }
    // A row that is black in this channel has no centre; -1 is returned, which no real column can
    // equal.
    return sum > 0 ? weighted / sum : -1;
}

// The rows of a band compared alone.
int RowsDistance(const HarnessPicture& a, const HarnessPicture& b, int from, int to)
{
    // Finds the largest single difference in rows `from` up to but not including `to`. Alpha is
    // left out, and both pictures must have the same size.
    int worst = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(a.Channel(x, y, ch) - b.Channel(x, y, ch)));
    return worst;
}

TEST_F(HarnessFixture, IrisationAtOffsetZeroGivesTheInputBack)
{
    ASSERT_TRUE(Open(0));
    Irisation irisation;
    std::unique_ptr<Processor> processor = Start(irisation);
    ASSERT_NE(processor, nullptr);
    const HarnessPicture in = HarnessPictures::Marker(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(in);
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    // The rotation is deliberately not 0: with no offset it has nothing to turn and must not
    // change the picture.
    const float parameters[2] = {0.0f, 0.3f};
    for (double time : {0.0, 0.5, 1.0}) {
        ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 2, parameters));
        EXPECT_EQ(Distance(Read(output), in, false), 0) << "time " << time;
    }
}

TEST_F(HarnessFixture, IrisationAtItsDefaultsMovesRedRightAndBlueLeft)
{
    ASSERT_TRUE(Open(0));
    Irisation irisation;
    std::unique_ptr<Processor> processor = Start(irisation);
    ASSERT_NE(processor, nullptr);
    // A white bar on black gives all three colours the same centre to start from, so any distance
    // between them in the output comes from the effect.
    HarnessPicture bar(kWidth, kHeight, 0xFF000000u);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 24; x < 40; ++x)
            bar.At(x, y) = 0xFFFFFFFFu;
    GPU::BitmapTexture2D* input = harness.AddTexture(bar);
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    const float defaults[2] = {0.2f, 0.0f};
    const double centre = Centroid(bar, kHeight / 2, 1);
    // An offset of 0.2 shifts by 0.1 in target coordinates, which are 2 wide, and so by 0.05 of
    // the width in pixels.
    const double shift = 0.05 * kWidth;
    for (double time : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 2, defaults));
        const HarnessPicture out = Read(output);
        // Rows near the top, in the middle and near the bottom must agree, as a purely sideways
        // shift is the same at each height. Channel 2 is red and channel 0 blue.
        for (int row : {2, kHeight / 2, kHeight - 3}) {
            EXPECT_NEAR(Centroid(out, row, 2), centre + shift, 0.1) << "red, row " << row;
            EXPECT_NEAR(Centroid(out, row, 1), centre, 0.1) << "green, row " << row;
            EXPECT_NEAR(Centroid(out, row, 0), centre - shift, 0.1) << "blue, row " << row;
        }
    }
}

TEST_F(HarnessFixture, SplitScrollingStandsStillAtHalfSpeedAndTurnsBackAtTheEnds)
{
    ASSERT_TRUE(Open(0));
    SplitScrolling effect;
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Marker(kWidth, kHeight));
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    // Band 0 of the rows lies along the bottom quarter, in tiles of 2/3;
    // it scrolls by 3.6^3 per second.
    const double step = 1.0 / 3.0 / (3.6 * 3.6 * 3.6);
    // Picture rows count from the top, so the bottom quarter has the highest numbers. One row is
    // left out at each end, to keep the band's border and the picture's edge out of the
    // comparison.
    const int bandTop = kHeight * 3 / 4 + 1, bandBottom = kHeight - 1;
    // Each run starts a new processor, so scrolling begins at zero, and returns the last frame's
    // picture. The second parameter, 0, selects rows with the wide band in the middle.
    auto run = [&](float speed, int frames) {
        std::unique_ptr<Processor> processor = Start(effect);
        // ASSERT macros return without a value and can't be used in a lambda that returns a
        // picture, so the loop condition also guards against a null processor.
        EXPECT_NE(processor, nullptr);
        const float parameters[2] = {speed, 0.0f};
        HarnessPicture picture;
        for (int frame = 0; processor && frame < frames; ++frame) {
            EXPECT_TRUE(harness.RunFrame(*processor, frame * step, output, input, 2, parameters));
            picture = Read(output);
        }
        return picture;
    };
    const HarnessPicture start = run(0.5f, 1);
    EXPECT_EQ(Distance(run(0.5f, 4), start, true), 0) << "half speed stands still";
    // Moved by a third of their size either way, the tiles of band 0 show
    // the same picture, and not the one they started with.
    const HarnessPicture back = run(0.0f, 2), forth = run(1.0f, 2);
    // One step moves band 0 by 46.656 * step = 1/3, half of a 2/3 tile. The shifts of -1/3 and 1/3
    // therefore lie exactly one tile apart and look alike, while each is half a tile away from the
    // start.
    EXPECT_LE(RowsDistance(back, forth, bandTop, bandBottom), 2);
    EXPECT_GT(RowsDistance(back, start, bandTop, bandBottom), 20);
    EXPECT_GT(Distance(back, forth, false), 20) << "the other bands move by other amounts";
}

TEST_F(HarnessFixture, TwirlFeedbackStartsAtTheInputAndSettlesAtItsFixedPoint)
{
    ASSERT_TRUE(Open(0));
    TwirlFeedback twirl;
    const HarnessPicture marker = HarnessPictures::Marker(kWidth, kHeight);
    {
        std::unique_ptr<Processor> processor = Start(twirl);
        ASSERT_NE(processor, nullptr);
        GPU::BitmapTexture2D* input = harness.AddTexture(marker);
        GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
        const float defaults[2] = {0.7f, 0.8f};
        // The first frame has nothing to feed back, so it must show the input, give or take one
        // level of rounding.
        ASSERT_TRUE(harness.RunFrame(*processor, 0.0, output, input, 2, defaults));
        EXPECT_LE(Distance(Read(output), marker, false), 1);
        ASSERT_TRUE(harness.RunFrame(*processor, 0.04, output, input, 2, defaults));
        EXPECT_GT(Distance(Read(output), marker, false), 4) << "the second frame feeds back";
    }
    struct Case {
        float level;
        double gain;  // of the settled picture over the input
    };
    // y = fade (1 - mix) x / (1 - mix - burn)
    const auto settled = [](float b) {
        // At level 0.7 this is 0.9 * 0.4067 / 0.3442 = 1.063, so grey 128 settles at 136. It holds
        // only while mix and burn add up to less than 1; at level 1 they reach 1.093 and the
        // divisor turns negative.
        const TwirlBlend blend = TwirlBlendAt(b);
        // Below level 0.6 the burn is negative and counts as none. With a fade of 1 the gain is
        // then exactly 1, as the first two cases expect.
        const double burn = std::max(0.0f, blend.burn);
        return blend.fade * (1 - blend.mix) / (1 - blend.mix - burn);
    };
    // Higher levels keep more of the 8-bit accumulator's rounding (about
    // 1.5 / (1 - mix - burn) levels) than this tolerance allows.
    const Case cases[] = {{0.3f, 1.0}, {0.6f, 1.0}, {0.7f, settled(0.7f)}};
    // Turning and enlarging an even grey doesn't change it, so what is measured is the blending
    // alone.
    GPU::BitmapTexture2D* grey = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, 0xFF808080u));
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A new processor for each level keeps the picture built up at one level from leaking into
        // the next.
        std::unique_ptr<Processor> processor = Start(twirl);
        ASSERT_NE(processor, nullptr);
        const float parameters[2] = {c.level, 0.8f};
        // At level 0.7 about 0.656 of the remaining error survives each frame, so 120 frames are
        // ample for it to vanish.
        for (int frame = 0; frame < 120; ++frame)
            ASSERT_TRUE(harness.RunFrame(*processor, frame / 30.0, output, grey, 2, parameters));
        const HarnessPicture out = Read(output);
        const int want = int(std::lround(std::min(c.gain * 128.0, 255.0)));
        EXPECT_NEAR(out.Channel(kWidth / 2, kHeight / 2, 1), want, 3);
        // Near the corner the enlarged coordinates can fall outside the texture; a border of
        // another colour would show up here and not in the centre.
        EXPECT_NEAR(out.Channel(3, 3, 1), want, 3);
    }
}

TEST_F(HarnessFixture, FeedbackEffectsHandTheirTargetOnWithThePicturesOfTheCopy)
{
    // Allowed to, the processor hands its own target on and leaves the
    // output as it was; every frame's picture is the one the copy shows.
    ASSERT_TRUE(Open(0));
    TwirlFeedback twirl;
    LarsenSimple larsen;
    const HarnessPicture marker = HarnessPictures::Marker(kWidth, kHeight);
    // The casts give both list entries the same type, without which the loop's list has no common
    // element type.
    for (Effect* effect : {static_cast<Effect*>(&twirl), static_cast<Effect*>(&larsen)}) {
        SCOPED_TRACE(std::string(effect->GetName(), effect->GetName() + std::wcslen(effect->GetName())));
        // Each processor keeps its own feedback from frame to frame. A single one would advance
        // twice per frame, and the two pictures could not be compared.
        std::unique_ptr<Processor> copying = Start(*effect);
        std::unique_ptr<Processor> handing = Start(*effect);
        ASSERT_NE(copying, nullptr);
        ASSERT_NE(handing, nullptr);
        handing->SetHandOnAllowed(true);
        GPU::BitmapTexture2D* input = harness.AddTexture(marker);
        GPU::RenderTarget2D* copied = harness.AddTarget(kUntouched);
        GPU::RenderTarget2D* untouched = harness.AddTarget(kUntouched);
        const float parameters[2] = {0.8f, 0.7f};
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(harness.RunFrame(*copying, frame / 25.0, copied, input, 2, parameters));
            // The same times and parameters as for the copying processor, so both histories stay
            // equal and the pictures can be required to match exactly.
            ASSERT_TRUE(harness.RunFrame(*handing, frame / 25.0, untouched, input, 2, parameters));
            EXPECT_EQ(copying->Result(copied), copied);
            // The result has to be asked for after each frame and used in place of the output,
            // which the handing processor doesn't draw to.
            GPU::Texture2D* handed = handing->Result(untouched);
            ASSERT_NE(handed, untouched);
            EXPECT_EQ(Distance(Read(handed), Read(copied), true), 0);
            // The output still has its fill colour, which shows that the copy was really left out
            // and not made in addition.
            EXPECT_EQ(Distance(Read(untouched), HarnessPictures::Solid(kWidth, kHeight, kUntouched), true), 0);
        }
    }
}

} // namespace
