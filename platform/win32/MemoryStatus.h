// Memory figures of the machine and of this process, in bytes, read from
// /proc. The readers take the file names so that tests can hand in fixtures.
#pragma once

#include <cstdint>
#include <string_view>

namespace win32 {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;     // MemTotal
    std::uint64_t availablePhysical = 0; // MemAvailable, or MemFree on kernels without it
};

// The process's memory use: what it holds resident now and at its peak. This
// stands for the page-file usage a Windows process reports.
struct ProcessMemory {
    std::uint64_t current = 0; // VmRSS
    std::uint64_t peak = 0;    // VmHWM
};

// Parse the text of /proc/meminfo or /proc/<pid>/status (values in kB). False
// when a figure the result needs is absent; out is then left unchanged.
bool ParseMemInfo(std::string_view text, MemoryStatus& out);
bool ParseProcessStatus(std::string_view text, ProcessMemory& out);

// Read and parse the file; false when it cannot be read or parsed.
bool QueryMemoryStatus(MemoryStatus& out, const char* file = "/proc/meminfo");
bool QueryProcessMemory(ProcessMemory& out, const char* file = "/proc/self/status");

} // namespace win32
