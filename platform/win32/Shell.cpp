/*
 * Starts programs from argument vectors. ShellOpen builds the vector and hands it to the current
 * launcher, which is the built-in SpawnLauncher as long as the atomic pointer is null. Launch
 * spawns the child and leaves the reaping to a detached thread, while Spawn leaves it to its
 * caller.
 */
#include "platform/win32/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <thread>

extern char** environ;

namespace win32 {

namespace {

SpawnLauncher g_spawnLauncher;
std::atomic<ShellLauncher*> g_launcher{nullptr};

} // namespace

pid_t SpawnLauncher::Spawn(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    // The pointers borrow the strings of argv, which outlive the spawn call; the list must end
    // with a null pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child starts with no blocked signals, whatever this thread blocks.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return -1;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns its error number directly, so errno is not consulted.
    return rc == 0 ? pid : -1;
}

bool SpawnLauncher::Launch(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return false;
    try {
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait before the child has ended; only then is it
            // repeated.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a waiter the child stays a zombie until the process ends;
        // the open itself has happened.
    }
    return true;
}

ShellLauncher* SetShellLauncher(ShellLauncher* launcher)
{
    ShellLauncher* previous = g_launcher.exchange(launcher);
    // Null stands for the built-in launcher inside, but the caller gets that launcher's address,
    // so handing the result back later restores what was in force.
    return previous ? previous : &g_spawnLauncher;
}

ShellLauncher& GetShellLauncher()
{
    ShellLauncher* launcher = g_launcher.load();
    return launcher ? *launcher : g_spawnLauncher;
}

bool ShellOpen(const std::string& target)
{
    if (target.empty() || target[0] == '-')
        return false;
    return GetShellLauncher().Launch({"xdg-open", target});
}

} // namespace win32
