// The program clock: seconds, in double precision, since the clock was
// created, which the application object does when it is constructed. It reads
// the installed millisecond clock (SysTime), so a test that installs a fake
// clock before the first GetInstance (or calls Restart after installing it)
// drives the program time exactly.
#pragma once

#include "core/Singleton.h"

#include <atomic>
#include <cstdint>

class TimeService : public T_Singleton<TimeService> {
public:
    // Seconds since the start, at millisecond resolution. The millisecond
    // difference is taken modulo 2^32 and read as signed, so the time turns
    // negative after about 24.8 days of running. Any thread.
    double GetTime() const;

    // Makes the current moment program time 0.
    void Restart();

private:
    friend class T_Singleton<TimeService>;
    TimeService();

    std::atomic<std::uint32_t> m_start;
};
