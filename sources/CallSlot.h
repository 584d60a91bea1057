// One call at a time run on a serving thread for senders on any other
// thread, and waited for with one time limit: the user-interface thread's
// slot (MainThreadSlot, sources/MainThreadWork.h) and the Flash plug-in
// thread's (sources/flash/OSXFlashThreader.h).
//
// A call sent on the serving thread runs at once. Any other sender takes the
// slot's sender lock (so that one sender at a time uses the single pending
// place), stores its call, wakes the serving thread and waits for the call's
// end up to the time limit; the serving thread runs it in RunPending. A
// sender whose time runs out withdraws its call while it is still pending
// and is told so; once the serving thread has taken it, the sender waits for
// it to finish, since what the call works on lives on the sender's stack.
//
// Locks: the sender lock is held through the wait for the serving thread,
// so the call may take what its sender does not hold (a player's frame
// lock); the serving thread never takes a sender lock. The state lock is
// held only for moments, never while a call or the time-out observer runs.
// The slot keeps no toolkit object: a serving thread may still wait in it
// while the process exits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// How long a sender waits for the serving thread to run its call.
constexpr int kCallSlotLimitMs = 5000;

class CallSlot {
public:
    using Call = void (*)(void* context);

    CallSlot() = default;
    virtual ~CallSlot() = default;
    CallSlot(const CallSlot&) = delete;
    CallSlot& operator=(const CallSlot&) = delete;

    // Runs call(context) as above; false when it was withdrawn unrun.
    bool Run(Call call, void* context);
    template <class Function> bool Run(Function& function)
    {
        return Run([](void* context) { (*static_cast<Function*>(context))(); }, &function);
    }
    // Serving thread: runs the pending call, waiting for one up to waitMs
    // (-1: without limit); true when one ran. False at once on any other
    // thread.
    bool RunPending(int waitMs = 0);

    // The senders' time limit in milliseconds; tests shorten it.
    void SetTimeLimit(int milliseconds) { m_timeLimitMs.store(milliseconds); }
    int GetTimeLimit() const { return m_timeLimitMs.load(); }
    // Tests: called on a sender whose wait ran out, before it looks whether
    // its call can still be withdrawn; null for none.
    void SetTimeOutObserver(std::function<void()> observer);

protected:
    // Whether the calling thread is the one that runs the calls.
    virtual bool IsServingThread() const = 0;
    // Tells a serving thread that does not wait in RunPending that a call is
    // pending; nothing by default.
    virtual void WakeServingThread() {}

private:
    enum class State { Idle, Pending, Running, Done };

    std::mutex m_senderLock;
    // Guards the state and the pending call between sender and server.
    std::mutex m_stateLock;
    std::condition_variable m_changed;
    State m_state = State::Idle;
    Call m_call = nullptr;
    void* m_context = nullptr;
    std::atomic<int> m_timeLimitMs{kCallSlotLimitMs};
    std::mutex m_observerLock;
    std::function<void()> m_timeOutObserver;
};

// A slot served by a thread of its owner's own, which takes the slot before
// it serves it.
class OwnThreadSlot : public CallSlot {
public:
    // On the serving thread, first thing.
    void TakeServingThread() { m_thread.store(std::this_thread::get_id()); }
    bool IsServingThread() const override { return m_thread.load() == std::this_thread::get_id(); }

private:
    std::atomic<std::thread::id> m_thread{};
};
