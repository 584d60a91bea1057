// A pacing clock on which every buffer is due at once: a simulated capture
// device delivers flat out, for tests of what runs while capture does.
#pragma once

#include "platform/audio/PacingClock.h"

#include <atomic>
#include <cstdint>

class FreeRunningClock : public platform_audio::PacingClock {
public:
    std::int64_t Now() override { return m_now.load(); }
    bool WaitUntil(std::int64_t deadline, const std::atomic<bool>& stop) override
    {
        std::int64_t now = m_now.load();
        while (now < deadline && !m_now.compare_exchange_weak(now, deadline)) {
        }
        return !stop.load();
    }
    void Wake() override {}

private:
    std::atomic<std::int64_t> m_now{0};
};
