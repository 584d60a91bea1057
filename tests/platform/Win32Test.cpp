// The win32 stand-in: /proc parsing, folders, priorities and the real spawner.
#include "platform/win32/Clock.h"
#include "platform/win32/MemoryStatus.h"
#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(MemoryStatus, ParsesKilobyteLinesIntoBytes)
{
    win32::MemoryStatus status;
    ASSERT_TRUE(win32::ParseMemInfo("MemTotal:       16318412 kB\nMemFree:  1 kB\nMemAvailable:   8000000 kB\n",
                                    status));
    // The file counts in kB of 1024 bytes. MemFree and MemAvailable differ on purpose: 8000000 kB,
    // not 1 kB, has to come out as the available memory.
    EXPECT_EQ(status.totalPhysical, 16318412ull * 1024);
    EXPECT_EQ(status.availablePhysical, 8000000ull * 1024);

    // Damaged texts leave the result alone.
    win32::MemoryStatus untouched{7, 8};
    // In order: an empty text, a value that is no number, a key that only begins like MemTotal, a
    // number above the 64-bit limit of about 1.8e19, and a text with neither MemFree nor
    // MemAvailable.
    for (const char* bad : {"", "MemTotal: abc kB\nMemFree: 1 kB\n", "MemTotalX: 5 kB\nMemFree: 1 kB\n",
                            "MemTotal: 99999999999999999999 kB\nMemFree: 1 kB\n", "MemTotal: 5 kB\n"}) {
        EXPECT_FALSE(win32::ParseMemInfo(bad, untouched)) << bad;
        EXPECT_EQ(untouched.totalPhysical, 7u);
    }

    win32::ProcessMemory process;
    // VmPeak is a decoy at 900 kB. The peak is taken from VmHWM, so both figures count resident
    // memory and the peak can't be below the current value. Tabs and spaces may both follow the
    // colon.
    ASSERT_TRUE(win32::ParseProcessStatus("VmPeak:  900 kB\nVmHWM:\t 2048 kB\nVmRSS:\t1024 kB\n", process));
    EXPECT_EQ(process.peak, 2048u * 1024);
    EXPECT_EQ(process.current, 1024u * 1024);
    EXPECT_TRUE(win32::QueryProcessMemory(process));
    EXPECT_GE(process.peak, process.current);
}

TEST(Process, AppDataFolderFollowsXdgThenHome)
{
    struct Case {
        const char* xdg; // null: unset
        const char* home;
        const char* folder;
    };
    // A trailing slash is cut off, except from "/" itself, which would otherwise become empty. An
    // empty XDG value counts as unset.
    const Case cases[] = {
        {"/xdg/config/", "/home/vj", "/xdg/config"},
        {"relative/config", "/home/vj", "/home/vj/.config"}, // not absolute: ignored
        {"", "/home/vj/", "/home/vj/.config"},
        {nullptr, "/home/vj", "/home/vj/.config"},
        {"/", "/home/vj", "/"},
    };
    for (const Case& c : cases) {
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(win32::GetAppDataFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(Process, ExecutableComInstanceAndPriorityLevels)
{
    const std::string exe = win32::GetExecutablePath();
    // Tied to the name of the test binary, so renaming that target means changing this line.
    EXPECT_EQ(std::filesystem::path(exe).filename(), "platform_unit_tests");
    EXPECT_TRUE(win32::InitializeCom());
    win32::UninitializeCom();
    EXPECT_NE(win32::GetProgramInstance(), nullptr);
    // Nice values run against priority levels: a higher level gets a lower number, with level 2 at
    // the neutral 0.
    EXPECT_EQ(win32::NiceValueForPriority(2), 0);
    EXPECT_GT(win32::NiceValueForPriority(0), win32::NiceValueForPriority(1));
    EXPECT_LT(win32::NiceValueForPriority(4), win32::NiceValueForPriority(3));
    EXPECT_FALSE(win32::SetCurrentThreadPriority(5));
    EXPECT_FALSE(win32::SetCurrentThreadPriority(-1));
}

TEST(Clock, NeverRunsBackwards)
{
    const std::uint32_t a = win32::GetTickMilliseconds();
    const std::uint32_t b = win32::GetTickMilliseconds();
    // Unsigned subtraction makes a backward step huge: a = 1000 and b = 999 give 4294967295. A
    // tick counter that wraps between the two calls still gives a small difference.
    EXPECT_LT(b - a, 1000u);
}

// The real spawner with a program that makes a file named by its argument: the
// shell's metacharacters in the name must reach it as plain characters.
TEST(SpawnLauncher, ArgumentsReachTheProgramUnchangedAndNothingElseRuns)
{
    const TempDir dir;
    const std::filesystem::path folder(dir.Path());
    // Holds spaces, both quotes, substitutions and separators, but no slash, which would turn the
    // name into a path.
    const std::string name = "a b \"q\" 'r' $(touch pwned) `touch pwned2`; touch pwned3 & |x";
    const std::string file = (folder / name).string();

    const pid_t pid = win32::SpawnLauncher::Spawn({"touch", file});
    ASSERT_GT(pid, 0);
    int status = -1;
    // The child is left for the caller to reap. If the spawner had already waited for it, waitpid
    // would fail here.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string(), name);
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // An empty command and a program that can't be found are both reported by the call itself,
    // with no process id to wait for.
    EXPECT_EQ(win32::SpawnLauncher::Spawn({}), -1);
    EXPECT_EQ(win32::SpawnLauncher::Spawn({"pavo-no-such-program-anywhere"}), -1);
}

// Keeps each argument list and reports success without starting a program.
class Recorder : public win32::ShellLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override
    {
        calls.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> calls;
};

TEST(ShellOpen, RunsXdgOpenWithTheTargetAloneAndRefusesOptions)
{
    Recorder recorder;
    // The launcher is process-wide and points at a local object, so the previous one must be put
    // back before the test returns.
    win32::ShellLauncher* previous = win32::SetShellLauncher(&recorder);
    EXPECT_TRUE(win32::ShellOpen("/m/x y;z"));
    // xdg-open would read a leading dash as an option. Neither refused target may reach the
    // launcher, hence the single recorded call below.
    EXPECT_FALSE(win32::ShellOpen("-h"));
    EXPECT_FALSE(win32::ShellOpen(""));
    win32::SetShellLauncher(previous);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", "/m/x y;z"}));
    EXPECT_NE(&win32::GetShellLauncher(), &recorder);
}

} // namespace
