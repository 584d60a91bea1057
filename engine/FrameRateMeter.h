// Measures how many frames per second the work it brackets could run at:
// frames per second of busy time, so the sleep between frames does not lower
// it. The rate is refreshed about once a second.
//
// Contract: written by the render thread; the rate may be read by any thread
// without a lock. Reads the installed millisecond clock.
#pragma once

#include <atomic>
#include <cstdint>

class FrameRateMeter {
public:
    FrameRateMeter();

    // Starts a new window with no rate.
    void Reset();
    // The highest rate reported (0: none), for work whose frames the output
    // cannot show faster than that. Set before the frames; kept by Reset.
    void SetCeiling(float framesPerSecond) { m_ceiling = framesPerSecond; }
    void BeginFrame();
    // Adds the frame's time to the window; past a second of window, the rate
    // is the window's frames over its busy time (0 without busy time).
    void EndFrame();
    float GetRate() const { return m_rate.load(std::memory_order_relaxed); }

private:
    std::atomic<float> m_rate{0.0f};
    float m_ceiling = 0.0f;
    std::int32_t m_frameCount = 0;
    std::int32_t m_busyTime = 0;      // milliseconds
    std::uint32_t m_frameStart = 0;   // millisecond clock
    std::uint32_t m_windowStart = 0;  // millisecond clock
};
