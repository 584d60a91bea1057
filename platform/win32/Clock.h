// The millisecond clock: a monotonic count that wraps like a 32-bit counter.
#pragma once

#include <cstdint>

namespace win32 {

// Milliseconds of CLOCK_MONOTONIC, cut to 32 bits (it wraps about every 49.7
// days). Any thread; never goes backwards except by that wrap.
std::uint32_t GetTickMilliseconds();

} // namespace win32
