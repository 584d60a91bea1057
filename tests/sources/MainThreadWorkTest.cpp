// The user-interface thread's share of the sources: the Flash and QuickTime
// hooks run in that order, on that thread only, and a wait on that thread
// serves them between its steps.
#include "sources/MainThreadWork.h"

#include "core/ApplicationBase.h"
#include "tests/support/ServingApplication.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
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

// The lock a waiter holds, taken by the work the wait serves.
std::mutex g_waiterLock;
int g_served = 0;

bool WorkUnderTheWaitersLock()
{
    std::lock_guard<std::mutex> lock(g_waiterLock);
    ++g_served;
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

// The work takes the waiter's lock: a wait that kept it while serving would
// never end.
TEST_F(MainThreadWorkTest, AWaitServesTheWorkBetweenItsStepsWithItsLockLetGo)
{
    Watchdog watchdog;
    ApplicationBase::Install(new ServingApplication);
    SetQuickTimeMainThreadWork(WorkUnderTheWaitersLock);
    std::condition_variable changed;
    g_served = 0;
    {
        std::unique_lock<std::mutex> lock(g_waiterLock);
        EXPECT_TRUE(WaitServingMainThread(changed, lock, [] { return g_served == 3; }));
        EXPECT_TRUE(lock.owns_lock());
    }
    g_served = 0;
    {
        std::unique_lock<std::mutex> lock(g_waiterLock);
        EXPECT_FALSE(WaitServingMainThread(changed, lock, [] { return false; }, [] { return g_served == 2; }));
        EXPECT_EQ(g_served, 2) << "no work served after the limit";
    }
    ApplicationBase::Uninstall();
}

TEST_F(MainThreadWorkTest, OtherThreadsWaitWithoutStepsUnlessThereIsALimit)
{
    std::vector<int> unlimited, limited;
    std::thread other([&] {
        WaitServingMainThread([&](int timeoutMs) {
            unlimited.push_back(timeoutMs);
            return true;
        });
        WaitServingMainThread(
            [&](int timeoutMs) {
                limited.push_back(timeoutMs);
                return limited.size() == 2;
            },
            [] { return false; });
    });
    other.join();
    EXPECT_EQ(unlimited, std::vector<int>{-1});
    EXPECT_EQ(limited, (std::vector<int>{kMainThreadWaitStepMs, kMainThreadWaitStepMs}));
}

} // namespace
