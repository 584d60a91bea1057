// The system service: memory figures from /proc-like files, opening paths
// and addresses through the recorded launcher, priorities, the memory service.
#include "core/Memory.h"
#include "core/Trace.h"
#include "core/system/W32System.h"
#include "platform/win32/Shell.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the system service against made-up memory files and a launcher that records commands
// instead of starting them. SetUp puts the recorder in place of the current launcher and TearDown
// puts that one back before the recorder is destroyed with the fixture. The memory tests write
// their files into a temporary folder and build the service from those paths. Other tests use the
// default service, and the priority test changes a real thread.
class SystemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = win32::SetShellLauncher(&launcher);
    }
    void TearDown() override
    {
        win32::SetShellLauncher(previous);
    }

    std::string Write(const char* name, const std::string& text)
    {
        // The temporary stream is closed at the end of its statement, so the text is in the file
        // before the path is returned.
        const std::string file = (folder / name).string();
        std::ofstream(file) << text;
        return file;
    }

    W32System WithMemInfo(const std::string& text)
    {
        W32System::Sources sources;
        sources.memInfo = Write("meminfo", text);
        // The peak (VmHWM) is 307200 / 1024 = 300 MB and the current use (VmRSS) 102400 / 1024 =
        // 100 MB; they differ so that a mix-up of the two shows.
        sources.processStatus = Write("status", "Name:\ttest\nVmHWM:\t  307200 kB\nVmRSS:\t  102400 kB\n");
        return W32System(sources);
    }

    RecordingLauncher launcher;
    win32::ShellLauncher* previous = nullptr;
    ScopedTrace<> trace;
    TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    const std::filesystem::path folder{dir.Path()};
};

TEST_F(SystemFixture, MemoryInMegabytesWithTheTotalCappedAt2048)
{
    struct Case {
        const char* memInfo;
        int total;
        int free;
    };
    // Kilobytes are divided by 1024 and rounded down: 1048575 gives 1023 and 2047 gives 1. The
    // first total would be 3072 and is capped. Its free figure comes from MemAvailable, as
    // MemFree's 10 kB would give 0. Without a total the free figure is 0 too, although 1024 kB
    // alone would make 1.
    const Case cases[] = {
        {"MemTotal:        3145728 kB\nMemFree:  10 kB\nMemAvailable:    1572864 kB\n", 2048, 1536},
        {"MemTotal:        1048576 kB\nMemFree:  524288 kB\nMemAvailable:     524288 kB\n", 1024, 512},
        {"MemTotal:        1048575 kB\nMemFree:     2047 kB\n", 1023, 1}, // no MemAvailable: MemFree
        {"MemFree: 1024 kB\n", 0, 0},                                    // damaged: no total
    };
    for (const Case& c : cases) {
        W32System system = WithMemInfo(c.memInfo);
        EXPECT_EQ(system.GetTotalMemoryMB(), c.total) << c.memInfo;
        EXPECT_EQ(system.GetFreeMemoryMB(), c.free) << c.memInfo;
    }
    W32System::Sources nowhere;
    // A file that can't be opened gives 0 rather than an error.
    nowhere.memInfo = (folder / "missing").string();
    nowhere.processStatus = nowhere.memInfo;
    W32System missing(nowhere);
    EXPECT_EQ(missing.GetTotalMemoryMB(), 0);
    EXPECT_EQ(missing.GetProcessMemoryMB(), 0);
}

TEST_F(SystemFixture, ProcessMemoryTracesThePeakAndReturnsTheCurrentUse)
{
    W32System system = WithMemInfo("MemTotal: 1 kB\nMemAvailable: 1 kB\n");
    EXPECT_EQ(system.GetProcessMemoryMB(), 100);
    ASSERT_EQ(trace->DebugLines().size(), 1u);
    EXPECT_EQ(trace->DebugLines()[0], L"PeakPagefileUsage:300.000000");
    // The real files of this process give a plausible figure.
    EXPECT_GT(W32System().GetProcessMemoryMB(), 0);
    EXPECT_GT(W32System().GetTotalMemoryMB(), 0);
}

TEST_F(SystemFixture, PathsAndAddressesReachTheOpenerAsOneArgument)
{
    W32System system;
    struct Case {
        const wchar_t* path;
        const char* argument;
    };
    // Spaces, quotes and shell characters must arrive unchanged within a single argument, which
    // would fail if the command went through a shell. Only the path with a leading dash is
    // altered: the ./ before it keeps xdg-open from taking it for an option.
    const Case cases[] = {
        {L"/media/my clips/a b.avi", "/media/my clips/a b.avi"},
        {L"/media/\"quoted\" 'and' single.avi", "/media/\"quoted\" 'and' single.avi"},
        {L"/tmp/$(touch pwned)`id`.mov", "/tmp/$(touch pwned)`id`.mov"},
        {L"/tmp/a; rm -rf ~ && echo b|c>d", "/tmp/a; rm -rf ~ && echo b|c>d"},
        {L"C:/media/clip.avi", "C:/media/clip.avi"},      // separators stay as given
        {L"/tmp/back\\slash", "/tmp/back\\slash"},
        {L"/tmp/caf\u00e9 \u00fc.png", "/tmp/caf\xc3\xa9 \xc3\xbc.png"}, // UTF-8
        {L"--help", "./--help"},                           // never an option
    };
    for (const Case& c : cases)
        system.OpenPath(c.path);
    system.OpenPath(L"");
    // One call for each case and none for the empty path.
    ASSERT_EQ(launcher.calls.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(launcher.calls[i], (std::vector<std::string>{"xdg-open", cases[i].argument}));

    launcher.calls.clear();
    system.OpenUrl(L"https://example.org/a b?q=\"x\"&y=$(z);");
    system.OpenUrl(L"--version");
    system.OpenUrl(L"");
    // Only the first address is launched. One with a leading dash is dropped, not rewritten as a
    // path is, since ./ would make it a file name.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"xdg-open", "https://example.org/a b?q=\"x\"&y=$(z);"}));
}

TEST_F(SystemFixture, PriorityLevelsOutsideTheRangeChangeNothing)
{
    // A thread of its own, as lowering a priority cannot be undone unprivileged.
    int before = 0, afterBad = 0, afterLow = 0;
    std::thread([&] {
        // Linux keeps the nice value per thread, so the kernel's thread id, given as the process
        // to getpriority, selects this thread alone.
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        W32System system;
        before = getpriority(PRIO_PROCESS, tid);
        system.SetPriority(5);
        system.SetPriority(-1);
        afterBad = getpriority(PRIO_PROCESS, tid);
        // Level 0 is the lowest and stands for nice value 10.
        system.SetPriority(0);
        afterLow = getpriority(PRIO_PROCESS, tid);
    }).join();
    // The join has ordered the thread's writes before these reads, so plain ints are enough.
    EXPECT_EQ(afterBad, before);
    // Only a privileged process may move back from a nicer level to 10.
    EXPECT_EQ(afterLow, before > 10 && geteuid() != 0 ? before : 10);
}

TEST_F(SystemFixture, ByteOrderMainWindowAndInstance)
{
    W32System system;
    EXPECT_FALSE(system.IsBigEndian()); // x86-64 and arm64 Linux
    EXPECT_EQ(system.GetMainWindow(), nullptr);
    EXPECT_NE(system.GetInstanceHandle(), nullptr);
    EXPECT_EQ(system.GetInstanceHandle(), system.GetInstanceHandle());
    const std::wstring exe = W32System::GetExecutablePath();
    // This ties the test to the name of its own executable: renaming the test program means
    // changing the text here.
    EXPECT_NE(exe.find(L"core_unit_tests"), std::wstring::npos);
}

TEST(W32System, TheExecutablesFolderKeepsTheRootsSeparator)
{
    // The folder is what stands before the last slash. For /pavo that would be empty, the same
    // answer as for a bare name, so the root keeps its slash.
    EXPECT_EQ(W32System::ExecutableFolder(L"/pavo"), L"/");
    EXPECT_EQ(W32System::ExecutableFolder(L"/opt/vj mixer/pavo"), L"/opt/vj mixer");
    EXPECT_EQ(W32System::ExecutableFolder(L"pavo"), L"");
}

TEST(WXWMemory, AllocatesAndFreesIncludingNull)
{
    WXWMemory memory;
    void* block = memory.Allocate(1024);
    ASSERT_NE(block, nullptr);
    // Touching the last byte lets a memory checker notice a block shorter than was asked for.
    static_cast<char*>(block)[1023] = 1;
    memory.Free(block);
    // Nothing is expected of this call except that it returns.
    memory.Free(nullptr);
}

} // namespace
