// An application object that serves the sources' main-thread work the way the
// real one does: ProcessMainThreadWork runs RunSourcesMainThreadWork, and
// PostWakeUp counts the wake-ups and releases ServeUntil, which stands for
// the user-interface thread's event loop.
#pragma once

#include "sources/MainThreadWork.h"
#include "tests/support/IdleApplication.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class ServingApplication : public IdleApplication {
public:
    void PostWakeUp() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wakeUps;
        m_woken.notify_all();
    }
    bool ProcessMainThreadWork() override { return RunSourcesMainThreadWork(); }

    int WakeUps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_wakeUps;
    }
    // Blocks until at least count wake-ups have been posted; false when the
    // limit passes first.
    bool WaitForWakeUps(int count, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_woken.wait_for(lock, limit, [&] { return m_wakeUps >= count; });
    }
    // The event loop: serves the pending work at every wake-up (and every
    // 10 ms, for conditions that no wake-up announces) until done() holds;
    // false when the limit passes first.
    template <class Done> bool ServeUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const int seen = WakeUps();
            ProcessMainThreadWork();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_woken.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_wakeUps != seen; });
        }
        return done();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakeUps = 0;
};
