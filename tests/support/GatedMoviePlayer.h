// A threaded fake movie player whose Start, Stop and Advance pass gates that
// a test closes and opens, recording every call in order with its thread:
// for tests of who waits for a player's worker, and for what.
#pragma once

#include "tests/support/FakeMoviePlayer.h"
#include "tests/support/Gate.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A threaded fake whose Start and Advance pass gates, recording every call
// in order with its thread.
class GatedPlayer : public FakeMoviePlayer {
public:
    GatedPlayer() : FakeMoviePlayer(L"gated.mov", 100, true) {}

    struct Call {
        std::string what;
        std::thread::id thread;
    };

    bool Start() override
    {
        Record("start");
        startGate.Pass();
        const bool started = FakeMoviePlayer::Start();
        Record("started");
        return started;
    }
    void Stop() override
    {
        Record("stop");
        stopGate.Pass();
        FakeMoviePlayer::Stop();
        PassedGate();
    }
    void Advance(const double& now) override
    {
        Record("advance " + std::to_string(int(now)));
        advanceGate.Pass();
        FakeMoviePlayer::Advance(now);
        PassedGate();
    }
    void ShowFrameAt(double position) override
    {
        if (position == kNeedsUserInterface)
            userInterfaceGate.Pass();
        FakeMoviePlayer::ShowFrameAt(position);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }

    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> CallNames()
    {
        std::vector<std::string> names;
        for (const Call& c : Calls())
            names.push_back(c.what);
        return names;
    }
    // Waits until a frame at the position has been shown; its thread.
    std::thread::id WaitForShown(double position)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::thread::id thread;
        m_changed.wait(lock, [&] {
            for (const Shown& s : GetShown())
                if (s.position == position) {
                    thread = s.thread;
                    return true;
                }
            return false;
        });
        return thread;
    }

    static constexpr double kNeedsUserInterface = 0.125;
    Gate startGate, advanceGate, stopGate, userInterfaceGate{false};
    // Waits until a Stop or an Advance has returned.
    void WaitForReturn()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_returned; });
    }

private:
    void Record(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({what, std::this_thread::get_id()});
    }
    void PassedGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_returned = true;
        m_changed.notify_all();
    }
    bool m_returned = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};
