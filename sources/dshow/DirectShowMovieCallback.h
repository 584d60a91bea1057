// Wakes a player that waits for the playback graph's next sample or the
// end of its stream. The graph's streaming thread calls SampleCB; the
// player's thread waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class DirectShowMovieCallback {
public:
    // The event starts clear; waits give up waitMs after it is made.
    explicit DirectShowMovieCallback(int waitMs)
        : m_waitMs(waitMs), m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs))
    {
    }

    // Sets the event; 1.
    int SampleCB();
    // True when the event was set before the deadline; the event is clear
    // again afterwards (it resets itself for the next waiter), so that
    // further waits share what is left of the time.
    bool Wait();
    int GetWaitTime() const { return m_waitMs; }

private:
    int m_waitMs;
    std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_lock;
    std::condition_variable m_set;
    bool m_signalled = false;
};
