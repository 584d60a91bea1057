/*
 * Answers questions about the running process through the C library and the kernel. The path
 * functions return an empty string when their lookup fails, and GetAppDataFolder passes on the one
 * it gets from HomeFolder. The thread priority goes through a table of nice values, and the
 * instance handle is made once and then reused.
 */
#include "platform/win32/Process.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace win32 {

namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/home/a//" becomes "/home/a", but "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null result means that the user has no entry. The strings of the entry
    // lie in the buffer, so the folder is copied into the returned string before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string GetExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink neither ends the text with a zero nor reports a cut, so a count equal to the
        // buffer size may be a shortened path. The buffer then doubles from 256 and the link is
        // read again, up to 65536 bytes.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        if (buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetAppDataFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return WithoutTrailingSlashes(config);
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    return WithoutTrailingSlashes(home) + "/.config";
}

int NiceValueForPriority(int level)
{
    static constexpr int kNice[] = {10, 5, 0, -5, -10};
    return level >= 0 && level <= 4 ? kNice[level] : 0;
}

bool SetCurrentThreadPriority(int level)
{
    if (level < 0 || level > 4)
        return false;
    // On Linux the nice value of a thread id applies to that thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, tid, NiceValueForPriority(level)) == 0;
}

bool InitializeCom()
{
    return true;
}

void UninitializeCom() {}

void* GetProgramInstance()
{
    static void* const instance = [] {
        void* handle = dlopen(nullptr, RTLD_LAZY);
        // Only its address matters: it gives a non-null handle when the loader returns none.
        static int fallback;
        return handle ? handle : static_cast<void*>(&fallback);
    }();
    return instance;
}

void BoundAddressSpace()
{
    mallopt(M_ARENA_MAX, kAllocatorArenas);
}

} // namespace win32
