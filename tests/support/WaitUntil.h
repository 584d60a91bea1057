// Waiting on this thread for what other threads do (a player's worker, a
// streaming thread, a camera's callbacks), without running the toolkit's
// events: PumpUntil (UiTestSupport.h) is the wait that runs them.
#pragma once

#include <chrono>
#include <thread>

// Asks done() again, giving the processor away in between, until it holds;
// false when the bound passes first. The bound only keeps a broken thread
// from hanging the test.
template <class Done> bool WaitUntil(Done done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::yield();
    }
    return true;
}
