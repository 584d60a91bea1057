// A millisecond clock that tests step by hand. Install it (SysTime::Install
// takes ownership) and restart the program clock, or use ScopedFakeSysTime,
// which does both and uninstalls the fake at the end of the scope:
//
//     ScopedFakeSysTime clock(1000);      // program time 0 at 1000 ms
//     clock->Advance(250);                // TimeService::GetTime() == 0.25
#pragma once

#include "core/system/SysTime.h"
#include "core/system/TimeService.h"

#include <atomic>
#include <cstdint>

class FakeSysTime : public SysTime {
public:
    explicit FakeSysTime(std::uint32_t start = 0) : m_now(start) {}
    std::uint32_t GetMilliseconds() override { return m_now.load(); }
    bool FollowsRealTime() const override { return followsRealTime.load(); }
    void Set(std::uint32_t ms) { m_now.store(ms); }
    // Wraps modulo 2^32 like the real clock.
    void Advance(std::uint32_t ms) { m_now.fetch_add(ms); }

    // False stands for an off-screen render's stepped clock.
    std::atomic<bool> followsRealTime{true};

private:
    std::atomic<std::uint32_t> m_now;
};

class ScopedFakeSysTime {
public:
    explicit ScopedFakeSysTime(std::uint32_t start = 0) : m_clock(new FakeSysTime(start))
    {
        SysTime::Install(m_clock);
        TimeService::GetInstance()->Restart();
    }
    ScopedFakeSysTime(const ScopedFakeSysTime&) = delete;
    ScopedFakeSysTime& operator=(const ScopedFakeSysTime&) = delete;
    ~ScopedFakeSysTime() { SysTime::Uninstall(); }

    FakeSysTime* operator->() const { return m_clock; }
    FakeSysTime& operator*() const { return *m_clock; }

private:
    FakeSysTime* m_clock; // owned by the SysTime slot
};
