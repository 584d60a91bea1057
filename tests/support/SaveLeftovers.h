// What killed saves leave beside a file: temporaries named for a process
// that has ended, and, for contrast, one named for a process that still runs
// and names that only look like a temporary's.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

// The id of a process that has just ended (forked, exited and reaped).
inline pid_t EndedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A child that waits until it is ended; ended and reaped with the object.
class WaitingProcess {
public:
    WaitingProcess() : m_pid(::fork())
    {
        if (m_pid == 0) {
            for (;;)
                ::pause();
        }
    }
    ~WaitingProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    WaitingProcess(const WaitingProcess&) = delete;
    WaitingProcess& operator=(const WaitingProcess&) = delete;
    pid_t Id() const { return m_pid; }

private:
    pid_t m_pid;
};

// Plants, beside `file`, the temporaries of saves killed in an ended process
// (returned in `dead`) and of a running one, and names that are not
// temporaries of `file` at all (both returned in `kept`).
inline void PlantSaveLeftovers(const std::string& file, pid_t running, std::vector<std::string>& dead,
                               std::vector<std::string>& kept)
{
    const std::string ended = std::to_string(EndedProcessId());
    const std::size_t slash = file.find_last_of('/');
    const std::string folder = file.substr(0, slash + 1);
    dead = {file + ".saving-" + ended + "-0", file + ".saving-" + ended + "-17"};
    kept = {file + ".saving-" + std::to_string(running) + "-3", // its save may still be writing
            file + ".saving-" + ended + "-",                    // no serial
            file + ".saving-" + ended + "-1.bak",               // more after the serial
            file + ".saving-x" + ended + "-1",
            file + "x.saving-" + ended + "-1", // another file's
            folder + "other.saving-" + ended + "-1"};
    for (const std::string& name : dead)
        std::ofstream(name) << "half a save";
    for (const std::string& name : kept)
        std::ofstream(name) << "not ours to remove";
}
