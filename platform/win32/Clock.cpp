/*
 * Joins the seconds and nanoseconds of the monotonic clock into milliseconds in 64 bits, so only
 * the last cast wraps.
 */
#include "platform/win32/Clock.h"

#include <ctime>

namespace win32 {

std::uint32_t GetTickMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

} // namespace win32
