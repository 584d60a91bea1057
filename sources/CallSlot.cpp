/*
 * Passes one call between two threads through a state that goes from Idle to Pending, Running,
 * Done and back to Idle. Run makes the first and the last step on the sender's thread, RunPending
 * the two between on the serving thread. A withdrawal goes straight from Pending to Idle.
 */
#include "sources/CallSlot.h"

#include <chrono>
#include <utility>

bool CallSlot::Run(Call call, void* context)
{
    // Waiting here would block the very thread that has to run the call.
    if (IsServingThread()) {
        call(context);
        return true;
    }
    std::lock_guard<std::mutex> sender(m_senderLock);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_call = call;
        m_context = context;
        m_state = State::Pending;
    }
    m_changed.notify_all();
    WakeServingThread();
    const auto done = [this] { return m_state == State::Done; };
    std::unique_lock<std::mutex> state(m_stateLock);
    const int limit = m_timeLimitMs.load();
    if (!m_changed.wait_for(state, std::chrono::milliseconds(limit > 0 ? limit : 0), done)) {
        // The state lock is released for the observer, so the serving thread may take or even
        // finish the call meanwhile; the state is therefore looked at again below.
        state.unlock();
        std::function<void()> observer;
        {
            std::lock_guard<std::mutex> lock(m_observerLock);
            observer = m_timeOutObserver;
        }
        if (observer)
            observer();
        state.lock();
        if (m_state == State::Pending) {
            m_call = nullptr;
            m_context = nullptr;
            m_state = State::Idle;
            return false;
        }
        // Taken meanwhile: the call runs on and must not outlive its context.
        m_changed.wait(state, done);
    }
    // Set before the sender lock is released, so the next sender finds the place free.
    m_state = State::Idle;
    return true;
}

bool CallSlot::RunPending(int waitMs)
{
    if (!IsServingThread())
        return false;
    const auto pending = [this] { return m_state == State::Pending; };
    Call call = nullptr;
    void* context = nullptr;
    {
        std::unique_lock<std::mutex> state(m_stateLock);
        if (waitMs < 0)
            m_changed.wait(state, pending);
        else if (!m_changed.wait_for(state, std::chrono::milliseconds(waitMs), pending))
            return false;
        // Copied and cleared under the lock, together with the step to Running, so that a sender
        // that times out from here on can no longer withdraw the call.
        call = m_call;
        context = m_context;
        m_call = nullptr;
        m_context = nullptr;
        m_state = State::Running;
    }
    call(context);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_state = State::Done;
    }
    m_changed.notify_all();
    return true;
}

void CallSlot::SetTimeOutObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_timeOutObserver = std::move(observer);
}
