/*
 * Sums the time between BeginFrame and EndFrame over a window and publishes the rate when the
 * window closes; the counters are plain fields, and only the rate is atomic.
 */
#include "engine/FrameRateMeter.h"

#include "core/system/SysTime.h"

FrameRateMeter::FrameRateMeter()
{
    Reset();
}

void FrameRateMeter::Reset()
{
    m_rate.store(0.0f, std::memory_order_relaxed);
    m_frameCount = 0;
    m_busyTime = 0;
    m_windowStart = ReadSysMilliseconds();
}

void FrameRateMeter::BeginFrame()
{
    ++m_frameCount;
    m_frameStart = ReadSysMilliseconds();
}

void FrameRateMeter::EndFrame()
{
    const std::uint32_t now = ReadSysMilliseconds();
    // Unsigned differences stay right across the clock's wrap.
    m_busyTime += static_cast<std::int32_t>(now - m_frameStart);
    if (now - m_windowStart <= 1000u)
        return;
    // 30 frames with 600 ms busy give 30 / 600 * 1000 = 50; under a ceiling of 40, 40 is stored
    // instead.
    float rate = m_busyTime > 0 ? static_cast<float>(m_frameCount) / static_cast<float>(m_busyTime) * 1000.0f : 0.0f;
    if (m_ceiling > 0.0f && rate > m_ceiling)
        rate = m_ceiling;
    m_rate.store(rate, std::memory_order_relaxed);
    m_frameCount = 0;
    m_busyTime = 0;
    m_windowStart = now;
}
