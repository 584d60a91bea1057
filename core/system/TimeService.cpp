/*
 * Program time is the installed clock's reading minus a stored start reading.
 */
#include "core/system/TimeService.h"

#include "core/system/SysTime.h"

TimeService::TimeService() : m_start(ReadSysMilliseconds()) {}

double TimeService::GetTime() const
{
    // Unsigned subtraction survives the wrap: start 0xFFFFFF00 and reading 0x100 give 512 ms.
    const std::uint32_t elapsed = ReadSysMilliseconds() - m_start.load(std::memory_order_relaxed);
    return static_cast<std::int32_t>(elapsed) / 1000.0;
}

void TimeService::Restart()
{
    m_start.store(ReadSysMilliseconds(), std::memory_order_relaxed);
}
