// The system family: the operating system's services (system figures, threads,
// the clock and time service, the registry). It uses the top of core/; the
// registry stand-in also uses core/files and core/text.

// What the rest of the system needs of the operating system: memory figures,
// the byte order, opening files and web pages with the user's programs, and
// thread priority. One implementation (W32System) is installed at start-up.
// Nothing here changes after start-up: any thread may call at any time.
// Failures are silent: a failed open does nothing, a failed query gives 0.
#pragma once

#include "core/Singleton.h"

#include <string>

class System : public T_Installable<System> {
public:
    // Callers pick byte orders with it (32-bit pixels blue, green, red, alpha
    // when false).
    virtual bool IsBigEndian() = 0;
    // Physical memory in megabytes (bytes >> 20), at most 2048.
    virtual int GetTotalMemoryMB() = 0;
    // Available physical memory in megabytes (bytes >> 20).
    virtual int GetFreeMemoryMB() = 0;
    // Traces "PeakPagefileUsage:%f" (the peak in megabytes) and returns the
    // process's current use in megabytes.
    virtual int GetProcessMemoryMB() = 0;
    // Opens a file or folder with the program the user prefers for it.
    virtual void OpenPath(const std::wstring& path) = 0;
    // Opens a web address in the user's browser.
    virtual void OpenUrl(const std::wstring& address) = 0;
    // The calling thread's priority: 0 lowest, 1 below normal, 2 normal,
    // 3 above normal, 4 highest; any other value changes nothing.
    virtual void SetPriority(int level) = 0;
};
