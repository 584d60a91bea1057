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

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

// How long a sender waits for the user-interface thread to run its call.
constexpr int kMainThreadCallLimitMs = 5000;

// One call at a time run on the user-interface thread for senders on any
// thread, and waited for. A call sent on that thread runs at once. Any other
// sender takes the slot's sender lock (so that one sender at a time uses the
// single pending place), stores its call, wakes the user-interface thread
// and waits for the call's end up to the time limit; the thread runs it from
// its client's main-thread work (RunPending). A sender whose time runs out
// withdraws its call while it is still pending and is told so; once the
// user-interface thread has taken it, the sender waits for it to finish,
// since what the call works on lives on the sender's stack.
//
// Locks: the sender lock is held through the wait for the user-interface
// thread, so the call may take what its sender does not hold (a player's
// frame lock); the user-interface thread never takes a sender lock.
class MainThreadSlot {
public:
    using Call = void (*)(void* context);

    MainThreadSlot();

    // Runs call(context) as above; false when it was withdrawn unrun.
    bool Run(Call call, void* context);
    template <class Function> bool Run(Function& function)
    {
        return Run([](void* context) { (*static_cast<Function*>(context))(); }, &function);
    }
    // User-interface thread: runs the pending call, if any; true when one
    // ran. False at once on any other thread.
    bool RunPending();

    // The senders' time limit in milliseconds; tests shorten it.
    void SetTimeLimit(int milliseconds) { m_timeLimitMs.store(milliseconds); }
    int GetTimeLimit() const { return m_timeLimitMs.load(); }
    // Tests: called on a sender whose wait ran out, before it looks whether
    // its call can still be withdrawn; null for none.
    void SetTimeOutObserver(std::function<void()> observer);

private:
    std::mutex m_senderLock;
    // Guards the pending call between its sender and the user-interface thread.
    std::mutex m_pendingLock;
    Call m_pendingCall = nullptr;
    void* m_pendingContext = nullptr;
    wxSemaphore m_pendingSemaphore;
    wxSemaphore m_doneSemaphore;
    std::atomic<int> m_timeLimitMs{kMainThreadCallLimitMs};
    std::mutex m_observerLock;
    std::function<void()> m_timeOutObserver;
};
