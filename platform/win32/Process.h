// The process and its threads: byte order, the executable's file, the user's
// configuration folder, thread priority, the per-thread COM set-up and the
// program's instance handle. Text is 8-bit, as the kernel gives it (UTF-8 in
// practice); callers convert.
#pragma once

#include <bit>
#include <string>

namespace win32 {

constexpr bool kBigEndian = std::endian::native == std::endian::big;

// The full file name of the running executable (from /proc/self/exe); empty
// when it cannot be read.
std::string GetExecutablePath();

// The user's application-data folder: $XDG_CONFIG_HOME when it is set to an
// absolute path, else the home folder's ".config" ($HOME, else the password
// database). Empty when neither can be found. No trailing '/' except for "/".
std::string GetAppDataFolder();

// Sets the calling thread's scheduling priority through setpriority: 0 lowest,
// 1 below normal, 2 normal, 3 above normal, 4 highest. Raising a priority needs
// privileges the process usually lacks; false then, or for any other level.
bool SetCurrentThreadPriority(int level);

// Nice value that SetCurrentThreadPriority gives a level; 0 for an unknown level.
int NiceValueForPriority(int level);

// COM set-up of the calling thread. Linux has no COM: this does nothing and
// succeeds, so code written for it runs unchanged.
bool InitializeCom();
void UninitializeCom();

// Keeps what the process reserves of its address space small, so that it
// runs under a cap on it (some hosts and service managers set one): the C
// allocator otherwise gives each thread that allocates while another does an
// arena of its own, each reserving 64 MB, up to eight per core, and the
// program runs some forty threads. The program calls it first thing, before
// any thread starts: the allocator fixes its count of arenas once it has
// made a few.
constexpr int kAllocatorArenas = 4;
void BoundAddressSpace();

// The running program's own module handle (the main program as the dynamic
// loader knows it); never null.
void* GetProgramInstance();

} // namespace win32
