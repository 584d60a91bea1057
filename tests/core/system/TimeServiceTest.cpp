// The program clock over an installed millisecond clock, and the application
// object that starts it.
#include "core/ApplicationBase.h"
#include "tests/support/IdleApplication.h"
#include "core/system/SysTime.h"
#include "core/system/TimeService.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

namespace {

// Checks that program time is the number of seconds since the time service's start reading, taken
// from whichever millisecond clock is installed. SetUp deletes the singletons so that the service
// does not carry a start reading over from an earlier test. A test therefore installs its fake
// clock before the service is first created, advances it by hand and reads the result.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override { SingletonRegistry::DeleteAll(); }
    void TearDown() override
    {
        SysTime::Uninstall();
        SingletonRegistry::DeleteAll();
    }
};


TEST_F(ClockFixture, AFakeMillisecondClockDrivesTheProgramTime)
{
    auto* clock = new FakeSysTime(5000);
    SysTime::Install(clock);
    TimeService* time = TimeService::GetInstance();
    EXPECT_EQ(time->GetTime(), 0.0);
    clock->Advance(1);
    EXPECT_DOUBLE_EQ(time->GetTime(), 0.001);
    // The clock now stands at 5000 + 1 + 2999 = 8000, so the time is (8000 - 5000) / 1000 = 3.0:
    // it counts from the start reading, not from the last call.
    clock->Advance(2999);
    EXPECT_DOUBLE_EQ(time->GetTime(), 3.0);
    time->Restart();
    EXPECT_EQ(time->GetTime(), 0.0);
}

TEST_F(ClockFixture, TheMillisecondDifferenceWrapsAndTurnsNegativeAfter2To31)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t advance;
        double seconds;
    };
    // The 32-bit difference is read as signed. In the first case 0xFFFFFC18 is 1000 below the
    // wrap, so adding 2000 leaves the clock at 1000, and the difference is still 2000. In the
    // last, 0xFFFFFFFF reads as -1 millisecond.
    const Case cases[] = {
        {0xFFFFFC18u, 2000u, 2.0},                // across the 32-bit wrap of the clock
        {0u, 0x7FFFFFFFu, 2147483.647},           // the last positive reading
        {0u, 0x80000000u, -2147483.648},          // about 24.8 days: negative
        {123u, 0xFFFFFFFFu, -0.001},
    };
    for (const Case& c : cases) {
        // The service is first asked after the advance, so these figures hold only if setting up
        // the scoped clock also starts the program time at c.start.
        ScopedFakeSysTime clock(c.start);
        clock->Advance(c.advance);
        EXPECT_DOUBLE_EQ(TimeService::GetInstance()->GetTime(), c.seconds) << c.start << " + " << c.advance;
    }
}

TEST_F(ClockFixture, ThePlatformClockStandsInWhileNoneIsInstalled)
{
    ASSERT_EQ(SysTime::Get(), nullptr);
    const std::uint32_t before = WXWSysTime().GetMilliseconds();
    const std::uint32_t read = ReadSysMilliseconds();
    // Unsigned subtraction stays small across a wrap of the counter, while a reading earlier than
    // the first would give a huge number and fail.
    EXPECT_LE(read - before, 1000u); // monotonic, and the same clock
    auto* fake = new FakeSysTime(42);
    SysTime::Install(fake);
    EXPECT_EQ(ReadSysMilliseconds(), 42u);
}

TEST_F(ClockFixture, ConstructingTheApplicationObjectStartsTheProgramClock)
{
    auto* clock = new FakeSysTime(777);
    SysTime::Install(clock);
    // GetInstance would create the service here and hide whether the application object does so.
    ASSERT_EQ(TimeService::PeekInstance(), nullptr);
    IdleApplication app;
    ASSERT_NE(TimeService::PeekInstance(), nullptr);
    EXPECT_EQ(TimeService::GetInstance()->GetTime(), 0.0);
    clock->Advance(1500);
    EXPECT_DOUBLE_EQ(TimeService::GetInstance()->GetTime(), 1.5);
    // The defaults an application object has before it says otherwise.
    EXPECT_EQ(app.GetTitle(true), L"");
    EXPECT_EQ(app.GetMajorVersion(), 0);
    EXPECT_EQ(app.GetMinorVersion(), 0);
    EXPECT_STREQ(app.GetBuildString(), "0");
}

} // namespace
