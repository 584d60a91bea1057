// The level meter's model: bars for a level, the two-pixel threshold, at
// most 20 readings a second, and the volume channel of the audio analyser.
#include "ui/controls/LevelMeter.h"

#include "control/ControllerService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeControllerSource.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LevelMeter, BarsAreWholeTwentyFirstsOfTheLevelAndAtMostTwentyOne)
{
    struct Case {
        float level;
        int bars;
    };
    // The level times 21 is cut down to a whole number and kept within 0 to 21: 0.5 gives 10.5 and
    // so 10 bars, 0.04 gives 0.84 and so none, 1.5 gives 31.5 and so 21. NaN counts as no bars.
    const Case cases[] = {{0.5f, 10}, {1.0f, 21}, {0.04f, 0}, {1.5f, 21}, {-1.0f, 0}, {1.0f / 21, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelMeter::BarCount(c.level), c.bars) << c.level;
}

TEST(LevelMeter, AReadingCountsWhenItMovesMoreThanTwoPixelsAtMostTwentyTimesASecond)
{
    ScopedFakeSysTime clock(1000);
    LevelMeter meter;
    EXPECT_EQ(meter.GetLevel(), -1.0f);
    EXPECT_TRUE(meter.Take(0.5f, 0.0, 200)) << "the first reading";
    EXPECT_EQ(meter.GetLevel(), 0.5f);

    EXPECT_FALSE(meter.Take(0.505f, 0.05, 200)) << "half a pixel of 200";
    EXPECT_EQ(meter.GetLevel(), 0.5f);
    // The reading at 0.05 was refused for its small step but still started the 50 ms wait, so 0.09
    // comes too early. A reading refused for its time does not start a new wait, so 0.10 is taken:
    // 0.02 of 200 is 4 pixels.
    EXPECT_FALSE(meter.Take(0.9f, 0.09, 200)) << "within 50 ms of the last reading";
    EXPECT_TRUE(meter.Take(0.52f, 0.10, 200));
    EXPECT_EQ(meter.GetLevel(), 0.52f);

    EXPECT_FALSE(meter.Take(0.8f, 0.2, 0)) << "a meter without width repaints nothing";
    EXPECT_FALSE(meter.Take(std::numeric_limits<float>::infinity(), 0.3, 200));
    EXPECT_EQ(meter.GetLevel(), 0.52f);
}

TEST(LevelMeter, TheVolumeIsTheAudioAnalysersChannelAndZeroWithoutIt)
{
    DeleteSingleton<ControllerService>();
    EXPECT_EQ(LevelMeter::ReadVolume(), 0.0f);
    {
        FakeControllerSource audio(L"audio", L"analyser");
        audio.GetChannel(L"volume")->SetValue(0.75f, false);
        EXPECT_EQ(LevelMeter::ReadVolume(), 0.75f);
        // The channel still holds 0.75, but a source that is not available reads as 0.
        audio.available = false;
        EXPECT_EQ(LevelMeter::ReadVolume(), 0.0f);
    }
    DeleteSingleton<ControllerService>();
}

} // namespace
