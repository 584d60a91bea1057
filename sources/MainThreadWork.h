// Work that other threads hand to the user-interface thread, and the way the
// players' waits keep that thread serving it.
//
// The Flash ActiveX player and the QuickTime marshal run their calls on the
// user-interface thread only, each through a MainThreadSlot of its own, and
// each sets its hook here when it is built. The application's
// ProcessMainThreadWork runs RunSourcesMainThreadWork. Code that waits on the
// user-interface thread for a worker which may itself be waiting for that
// thread waits in 10 ms steps and serves the application's pending work
// between them, otherwise both wait forever: every such wait is
// WaitServingMainThread, and a loop that polls with a sleep sleeps through
// SleepServingMainThread.
#pragma once

#include "sources/CallSlot.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <type_traits>

// Pending work of one client; true when it ran a call.
using MainThreadWork = bool (*)();

// Hooks may be set, or cleared with null, from any thread.
void SetFlashMainThreadWork(MainThreadWork work);
void SetQuickTimeMainThreadWork(MainThreadWork work);

// False at once off the user-interface thread. On it: the Flash hook's work,
// then the QuickTime hook's; returns what the Flash hook returned (false
// without one).
bool RunSourcesMainThreadWork();

bool IsUserInterfaceThread();

// The installed application's ProcessMainThreadWork; nothing without one.
void ServeMainThreadWork();

constexpr int kMainThreadWaitStepMs = 10;

// A wait without a time limit.
struct NoWaitLimit {
    bool operator()() const { return false; }
};

// The one wait that keeps the user-interface thread serving its pending
// work. Runs attempt(timeoutMs) until it returns true, or with a limit until
// expired() says the time is up after a failed attempt (false then). On the
// user-interface thread each attempt waits at most kMainThreadWaitStepMs and
// the application's pending work runs after every failed one, with `held`
// (when given) unlocked meanwhile: the pending work may be a call that the
// awaited thread waits for and that takes that lock. Elsewhere an attempt
// gets -1 (wait without limit), or one step when there is a limit.
template <class Attempt, class Expired = NoWaitLimit>
bool WaitServingMainThread(Attempt attempt, Expired expired = {}, std::unique_lock<std::mutex>* held = nullptr)
{
    constexpr bool limited = !std::is_same_v<Expired, NoWaitLimit>;
    const bool serving = IsUserInterfaceThread();
    if (!serving && !limited) {
        while (!attempt(-1)) {
        }
        return true;
    }
    for (;;) {
        if (attempt(kMainThreadWaitStepMs))
            return true;
        if (expired())
            return false;
        if (!serving)
            continue;
        if (held)
            held->unlock();
        ServeMainThreadWork();
        if (held)
            held->lock();
    }
}

// The same for a condition: waits on `changed` under `lock` until done().
template <class Done, class Expired = NoWaitLimit>
bool WaitServingMainThread(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Done done,
                           Expired expired = {})
{
    return WaitServingMainThread(
        [&](int timeoutMs) {
            if (timeoutMs >= 0)
                return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
            changed.wait(lock, done);
            return true;
        },
        expired, &lock);
}

// How a waiting thread sleeps a number of milliseconds.
using MainThreadSleep = void (*)(std::uint32_t milliseconds);

// Sleeps one wait step, through `sleep` when given (a clock that tests
// fake); on the user-interface thread the application's pending work runs
// after it.
void SleepServingMainThread(MainThreadSleep sleep = nullptr);

// The user-interface thread's call slot (sources/CallSlot.h): the
// application is woken for each call, which its client runs from its
// main-thread work (RunPending).
class MainThreadSlot : public CallSlot {
protected:
    bool IsServingThread() const override { return IsUserInterfaceThread(); }
    void WakeServingThread() override;
};
