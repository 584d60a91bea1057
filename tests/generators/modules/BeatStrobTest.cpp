// The strobe's pattern over scripted frames, tempi and beats: which frames
// flash, the wrap at the cycle's end, the re-lock on a beat near either
// end, long frames, the first frame, and a tempo of 0. Then the shipped
// strobe file.
#include "generators/modules/BeatStrob.h"

#include "tests/generators/GeneratorFileFixture.h"
#include "tests/generators/modules/ShippedGeneratorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The times of the frames that flash, frames `frame` seconds apart from 0
// up to `until`, at a steady tempo without beats.
std::vector<double> FlashTimes(float bpm, double frame, double until)
{
    SimpleStrobPattern2 pattern(0);
    std::vector<double> flashes;
    for (int i = 0; i * frame <= until; ++i) {
        pattern.Advance(i * frame, bpm, false);
        if (pattern.GetValue() > 0.5f)
            flashes.push_back(i * frame);
    }
    return flashes;
}

TEST(StrobePatternTest, FlashFramesFollowTheTempo)
{
    const struct {
        float bpm;
        double until;
        std::vector<double> flashes; // with 10 ms frames
    } cases[] = {
        // One unit per second: every two beats, two more half a beat apart,
        // then the frame that wraps at 4 flashes as the next cycle's start.
        {120, 6.05, {0, 1, 2, 3, 3.25, 3.5, 4, 5, 6}},
        {90, 7.5, {0, 4 / 3.0, 8 / 3.0, 4, 13 / 3.0, 14 / 3.0, 16 / 3.0, 20 / 3.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpm);
        const double cycle = 4 * 120 / c.bpm;
        const std::vector<double> flashes = FlashTimes(c.bpm, 0.01, c.until);
        ASSERT_EQ(flashes.size(), c.flashes.size());
        for (std::size_t i = 0; i < flashes.size(); ++i) {
            // A flash comes in the frame that reaches its event; the wrap
            // drops what the frame ran past the cycle's end.
            EXPECT_GE(flashes[i], c.flashes[i] - 1e-6) << i;
            EXPECT_LE(flashes[i], c.flashes[i] + (flashes[i] > cycle + 0.005 ? 0.02 : 0.01) + 1e-6) << i;
        }
    }
}

TEST(StrobePatternTest, ABeatNearEitherEndRelocksTheCycleAndFlashes)
{
    const struct {
        double frameTime; // of the frame with the beat, 0.1 s after the one before (120 BPM)
        bool flashes;
        float position;
    } cases[] = {
        {3.95, true, 0}, // near the end
        {4.05, true, 0}, // past the end, before the wrap
        {0.05, true, 0}, // near the start
        {2.5, false, 2.5f},
        {0.5, false, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameTime);
        SimpleStrobPattern2 pattern(0);
        pattern.Advance(0, 120, false);
        if (c.frameTime > 0.1)
            pattern.Advance(c.frameTime - 0.1, 120, false);
        pattern.Advance(c.frameTime, 120, true);
        EXPECT_EQ(pattern.GetValue() > 0.5f, c.flashes);
        EXPECT_NEAR(pattern.GetPosition(), c.position, 1e-5);
    }
}

TEST(StrobePatternTest, LongFramesFlashOnceForEachFrameThatCrossesAnEvent)
{
    // 0.7 s frames at 120 BPM: positions 0, 0.7, 1.4, 2.1, 2.8, 3.5, then
    // 4.2 wraps to 0.
    SimpleStrobPattern2 pattern(0);
    const bool expected[] = {true, false, true, true, false, true, true};
    for (int i = 0; i < 7; ++i) {
        pattern.Advance(i * 0.7, 120, false);
        EXPECT_EQ(pattern.GetValue() > 0.5f, expected[i]) << "frame " << i;
    }
}

TEST(StrobePatternTest, TheFirstFrameFlashesAndATempoOfZeroDoesNotFlashEveryFrame)
{
    const struct {
        float bpm;
        double firstFrame;
    } cases[] = {{120, 10}, {120, 10.03}, {0, 10.03}, {-5, 10.03}, {0.2f, 10.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM, first frame at " << c.firstFrame);
        SimpleStrobPattern2 pattern(10);
        pattern.Advance(c.firstFrame, c.bpm, false);
        EXPECT_GT(pattern.GetValue(), 0.5f);
        int flashes = 0;
        for (int i = 1; i <= 105; ++i) {
            pattern.Advance(c.firstFrame + i * 0.03, c.bpm, false);
            flashes += pattern.GetValue() > 0.5f;
        }
        // Over 3.15 s at 120 BPM the events 1, 2 and 3 pass; below 1 BPM none.
        EXPECT_EQ(flashes, c.bpm >= 1 ? 3 : 0);
    }
}

using BeatStrobFileTest = GeneratorFileFixture;

TEST_F(BeatStrobFileTest, TheShippedStrobeLoadsWithoutALogLine)
{
    const std::string text = ShippedGeneratorText("rainbow_strobe.xml");
    ASSERT_FALSE(text.empty());
    Write("rainbow_strobe.xml", text);
    EXPECT_NE(Read("rainbow_strobe.xml"), nullptr);
    EXPECT_TRUE(trace->Lines().empty());
}

} // namespace
