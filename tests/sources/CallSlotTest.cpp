// A call slot served by a thread of its own, as the Flash plug-in thread
// serves its players: calls from other threads run there one at a time,
// the serving thread's own run at once, and a call the thread never takes
// is withdrawn at the time limit and never runs later.
#include "sources/CallSlot.h"

#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CallSlot, CallsFromOtherThreadsRunOnTheServingThreadAndItsOwnAtOnce)
{
    Watchdog watchdog;
    OwnThreadSlot slot;
    std::atomic<bool> quit{false};
    std::thread::id servedOn, nestedOn;
    std::thread server([&] {
        slot.TakeServingThread();
        while (!quit.load())
            slot.RunPending(-1);
    });
    std::vector<std::thread> senders;
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            for (int call = 0; call < 25; ++call) {
                auto count = [&] { ++ran; };
                EXPECT_TRUE(slot.Run(count));
            }
        });
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(ran.load(), 100);

    // A call that sends another from the serving thread: the inner one runs
    // at once, where it is sent.
    auto nested = [&] {
        servedOn = std::this_thread::get_id();
        auto inner = [&] { nestedOn = std::this_thread::get_id(); };
        slot.Run(inner);
    };
    EXPECT_TRUE(slot.Run(nested));
    EXPECT_EQ(servedOn, server.get_id());
    EXPECT_EQ(nestedOn, server.get_id());

    auto stop = [&] { quit.store(true); };
    EXPECT_TRUE(slot.Run(stop));
    server.join();
}

TEST(CallSlot, ACallNobodyTakesIsWithdrawnAtTheTimeLimitAndNeverRunsLater)
{
    Watchdog watchdog;
    OwnThreadSlot slot;
    slot.SetTimeLimit(0);
    int observed = 0;
    slot.SetTimeOutObserver([&] { ++observed; });
    bool ran = false;
    auto call = [&] { ran = true; };
    EXPECT_FALSE(slot.Run(call));
    EXPECT_EQ(observed, 1);

    bool served = true;
    std::thread late([&] {
        slot.TakeServingThread();
        served = slot.RunPending();
    });
    late.join();
    EXPECT_FALSE(served);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(slot.RunPending()) << "only the serving thread serves";
}

} // namespace
