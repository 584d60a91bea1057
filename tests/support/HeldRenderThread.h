// The engine's sleeper for tests that hold the render thread past the stop's
// limit on a fake clock. While the hold is up, the next sleep of another
// thread (the render thread pacing its frames) waits until Release, and the
// sleeps of the thread that made it (Stop's polls) move the fake clock on at
// once, so the stop gives up without waiting out its limit. Without the
// hold every sleep is real, so other stops wait for the thread as usual.
//
//     HeldRenderThread held(*clock);   // only while the engine is stopped
//     engine->Start();
//     held.Hold();                      // the render thread is parked now
//     EXPECT_FALSE(engine->Stop());     // gives up at once on the fake clock
//     held.Release();
//
// Destroy it only once the engine has stopped: it puts the real sleep back.
#pragma once

#include "engine/EngineAdapter.h"
#include "tests/support/FakeSysTime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class HeldRenderThread {
public:
    explicit HeldRenderThread(FakeSysTime& clock) : m_clock(clock), m_owner(std::this_thread::get_id())
    {
        EngineAdapter::SetSleeper([this](std::uint32_t ms) { Sleep(ms); });
    }
    ~HeldRenderThread()
    {
        Release();
        EngineAdapter::SetSleeper(nullptr);
    }
    HeldRenderThread(const HeldRenderThread&) = delete;
    HeldRenderThread& operator=(const HeldRenderThread&) = delete;

    // Raises the hold and waits until a sleep of another thread is parked on it.
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.wait(lock, [this] { return m_parked; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

private:
    void Sleep(std::uint32_t ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (std::this_thread::get_id() == m_owner) {
            if (m_held) {
                m_clock.Advance(ms);
                return;
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return;
        }
        if (m_held) {
            m_parked = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
            m_parked = false;
            return;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    FakeSysTime& m_clock;
    std::thread::id m_owner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_parked = false;
};
