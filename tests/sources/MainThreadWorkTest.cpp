// The user-interface thread's share of the sources: the Flash and QuickTime
// hooks run in that order, on that thread only.
#include "sources/MainThreadWork.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_ran;
bool g_flashResult = true;

bool FlashWork()
{
    g_ran.push_back("flash");
    return g_flashResult;
}

bool QuickTimeWork()
{
    g_ran.push_back("quicktime");
    return true;
}

struct MainThreadWorkTest : ::testing::Test {
    void SetUp() override { g_ran.clear(); }
    void TearDown() override
    {
        SetFlashMainThreadWork(nullptr);
        SetQuickTimeMainThreadWork(nullptr);
    }
};

TEST_F(MainThreadWorkTest, RunsFlashThenQuickTimeAndAnswersForFlash)
{
    EXPECT_FALSE(RunSourcesMainThreadWork());

    SetQuickTimeMainThreadWork(QuickTimeWork);
    EXPECT_FALSE(RunSourcesMainThreadWork());  // no Flash hook: false whatever QuickTime did
    EXPECT_EQ(g_ran, (std::vector<std::string>{"quicktime"}));

    SetFlashMainThreadWork(FlashWork);
    for (bool flash : {true, false}) {
        g_ran.clear();
        g_flashResult = flash;
        EXPECT_EQ(RunSourcesMainThreadWork(), flash);
        EXPECT_EQ(g_ran, (std::vector<std::string>{"flash", "quicktime"}));
    }
}

TEST_F(MainThreadWorkTest, OtherThreadsRunNothing)
{
    SetFlashMainThreadWork(FlashWork);
    SetQuickTimeMainThreadWork(QuickTimeWork);
    bool result = true;
    std::thread other([&] { result = RunSourcesMainThreadWork(); });
    other.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(g_ran.empty());
}

} // namespace
