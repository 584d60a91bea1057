// The frame-rate meter counts frames per second of busy time, refreshed
// once a window of more than a second has passed.
#include "engine/FrameRateMeter.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

namespace {

// Runs frames of `work` ms every `period` ms until the rate first changes
// from 0 or `limit` frames have run.
float RunFrames(FakeSysTime& clock, FrameRateMeter& meter, std::uint32_t work, std::uint32_t period, int limit = 1000)
{
    for (int i = 0; i < limit && meter.GetRate() == 0.0f; ++i) {
        meter.BeginFrame();
        clock.Advance(work);
        meter.EndFrame();
        clock.Advance(period - work);
    }
    return meter.GetRate();
}

TEST(FrameRateMeterTest, CountsFramesPerSecondOfBusyTime)
{
    struct Case {
        const char* what;
        std::uint32_t start;
        std::uint32_t work;
        std::uint32_t period;
        float rate;
    };
    for (const Case& c : {Case{"5 ms in 30", 0, 5, 30, 200.0f},
                          Case{"10 ms in 10", 1000, 10, 10, 100.0f},
                          Case{"across the clock's wrap", 0xFFFFFF00u, 5, 30, 200.0f}}) {
        SCOPED_TRACE(c.what);
        ScopedFakeSysTime clock(c.start);
        FrameRateMeter meter;
        EXPECT_EQ(meter.GetRate(), 0.0f);
        EXPECT_FLOAT_EQ(RunFrames(*clock, meter, c.work, c.period), c.rate);
    }
}

TEST(FrameRateMeterTest, FramesOfNoTimeGiveZero)
{
    ScopedFakeSysTime clock(0);
    FrameRateMeter meter;
    RunFrames(*clock, meter, 5, 30);
    ASSERT_GT(meter.GetRate(), 0.0f);
    for (int i = 0; i < 40; ++i) {
        meter.BeginFrame();
        meter.EndFrame();
        clock->Advance(30);
    }
    EXPECT_EQ(meter.GetRate(), 0.0f);
}

TEST(FrameRateMeterTest, RateWaitsForAWindowOfMoreThanASecond)
{
    ScopedFakeSysTime clock(0);
    FrameRateMeter meter;
    meter.BeginFrame();
    clock->Advance(1000);
    meter.EndFrame();
    EXPECT_EQ(meter.GetRate(), 0.0f);
    meter.BeginFrame();
    clock->Advance(1);
    meter.EndFrame();
    // Two frames over 1001 ms of busy time.
    EXPECT_FLOAT_EQ(meter.GetRate(), 2.0f / 1001.0f * 1000.0f);

    meter.Reset();
    EXPECT_EQ(meter.GetRate(), 0.0f);
}

} // namespace
