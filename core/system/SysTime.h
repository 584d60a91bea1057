// The millisecond clock behind the program clock and the render thread's
// frame pacing. Installed at start-up; tests install a fake and step it.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class SysTime : public T_Installable<SysTime> {
public:
    // Milliseconds since some fixed moment, 32-bit, wrapping about every 49.7
    // days; differences are taken in 32-bit arithmetic. Any thread.
    virtual std::uint32_t GetMilliseconds() = 0;
    // False for a clock that moves only when its owner steps it, faster or
    // slower than the real time (an off-screen render's): what plays on a
    // clock of its own, a playback graph, then follows it by seeking.
    virtual bool FollowsRealTime() const { return true; }
};

// The real clock: the system's monotonic clock.
class WXWSysTime : public SysTime {
public:
    std::uint32_t GetMilliseconds() override;
};

// The installed clock's reading, or the real clock's while none is installed,
// so that time can be read before start-up has installed the services.
std::uint32_t ReadSysMilliseconds();
// Whether the installed clock follows the real time; true while none is.
bool SysTimeFollowsRealTime();
