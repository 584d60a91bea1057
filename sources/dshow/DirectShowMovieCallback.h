// Wakes a player that waits for the playback graph's next sample. The
// graph's streaming thread calls SampleCB; the player's thread waits.
#pragma once

#include <condition_variable>
#include <mutex>

class DirectShowMovieCallback {
public:
    // The event starts clear; Wait gives up after waitMs.
    explicit DirectShowMovieCallback(int waitMs) : m_waitMs(waitMs) {}

    // Sets the event; 1.
    int SampleCB();
    // True when the event was set within the wait time; the event is clear
    // again afterwards (it resets itself for the next waiter).
    bool Wait();
    int GetWaitTime() const { return m_waitMs; }

private:
    int m_waitMs;
    std::mutex m_lock;
    std::condition_variable m_set;
    bool m_signalled = false;
};
