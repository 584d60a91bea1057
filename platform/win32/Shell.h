// Opening a file, a folder or a web page with the user's preferred program.
//
// The target is handed to xdg-open as one argument of an argument vector and
// started with posix_spawnp: no shell sees it, so quotes, spaces, '$(...)' or
// ';' in a name are just characters of that name. The launcher is replaceable
// so that tests record the vectors instead of opening anything.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace win32 {

class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    // Starts argv[0] (looked up on PATH) with argv as its arguments and returns
    // at once; false when the program could not be started. Any thread.
    virtual bool Launch(const std::vector<std::string>& argv) = 0;
};

// The real launcher: posix_spawnp, then a detached waiter thread that reaps the
// child when it ends, so no zombie is left.
class SpawnLauncher : public ShellLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override;
    // Starts the program without reaping it: the caller waits for the returned
    // process id. -1 when it could not be started (or argv is empty).
    static pid_t Spawn(const std::vector<std::string>& argv);
};

// Replaces the launcher (not owned; null puts the real one back) and returns
// the one it replaces.
ShellLauncher* SetShellLauncher(ShellLauncher* launcher);
ShellLauncher& GetShellLauncher();

// Runs {"xdg-open", target} through the current launcher. An empty target, or
// one beginning with '-' (xdg-open would take it for an option), is refused.
bool ShellOpen(const std::string& target);

} // namespace win32
