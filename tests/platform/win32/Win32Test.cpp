// The win32 stand-in: /proc parsing, folders, priorities and the real spawner.
#include "platform/win32/Clock.h"
#include "platform/win32/MemoryStatus.h"
#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MemoryStatus, ParsesKilobyteLinesIntoBytes)
{
    win32::MemoryStatus status;
    ASSERT_TRUE(win32::ParseMemInfo("MemTotal:       16318412 kB\nMemFree:  1 kB\nMemAvailable:   8000000 kB\n",
                                    status));
    EXPECT_EQ(status.totalPhysical, 16318412ull * 1024);
    EXPECT_EQ(status.availablePhysical, 8000000ull * 1024);

    // Damaged texts leave the result alone.
    win32::MemoryStatus untouched{7, 8};
    for (const char* bad : {"", "MemTotal: abc kB\nMemFree: 1 kB\n", "MemTotalX: 5 kB\nMemFree: 1 kB\n",
                            "MemTotal: 99999999999999999999 kB\nMemFree: 1 kB\n", "MemTotal: 5 kB\n"}) {
        EXPECT_FALSE(win32::ParseMemInfo(bad, untouched)) << bad;
        EXPECT_EQ(untouched.totalPhysical, 7u);
    }

    win32::ProcessMemory process;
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
    EXPECT_EQ(std::filesystem::path(exe).filename(), "platform_unit_tests");
    EXPECT_TRUE(win32::InitializeCom());
    win32::UninitializeCom();
    EXPECT_NE(win32::GetProgramInstance(), nullptr);
    EXPECT_EQ(win32::NiceValueForPriority(2), 0);
    EXPECT_GT(win32::NiceValueForPriority(0), win32::NiceValueForPriority(1));
    EXPECT_LT(win32::NiceValueForPriority(4), win32::NiceValueForPriority(3));
    EXPECT_FALSE(win32::SetCurrentThreadPriority(5));
    EXPECT_FALSE(win32::SetCurrentThreadPriority(-1));
}

namespace {

// The address space the process holds now, from /proc.
std::uint64_t AddressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kilobytes)
            return kilobytes * 1024;
    return 0;
}

// Starts threads that each allocate while the others do and holds them
// there; exits with 0 when the address space grew by no more than their
// stacks and the bounded arenas take.
[[noreturn]] void AllocateOnManyThreadsAtOnce()
{
    win32::BoundAddressSpace();
    constexpr int kThreads = 24;
    constexpr std::uint64_t kArena = 64u << 20;
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    const std::uint64_t stackBytes =
        stack.rlim_cur == RLIM_INFINITY ? std::uint64_t(8) << 20 : std::uint64_t(stack.rlim_cur);
    const std::uint64_t before = AddressSpaceBytes();
    std::latch allocated(kThreads), release(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // Enough blocks that the threads meet in the allocator.
            std::vector<void*> blocks;
            for (int size = 100; size < 2100; ++size)
                blocks.push_back(std::malloc(std::size_t(size)));
            allocated.count_down();
            release.wait();
            for (void* block : blocks)
                std::free(block);
        });
    allocated.wait();
    const std::uint64_t grown = AddressSpaceBytes() - before;
    release.count_down();
    for (std::thread& thread : threads)
        thread.join();
    const std::uint64_t allowed = kThreads * (stackBytes + (1u << 20)) + win32::kAllocatorArenas * kArena;
    std::fprintf(stderr, "grown %llu MB, allowed %llu MB\n", (unsigned long long)(grown >> 20),
                 (unsigned long long)(allowed >> 20));
    std::_Exit(grown <= allowed ? 0 : 1);
}

} // namespace

// Forty threads each with an arena of 64 MB would reserve 2.5 GB of address
// space; bounded, many threads share a few. Run in a fresh process, since the
// allocator fixes its count once it has made a few arenas.
TEST(Process, ThreadsThatAllocateAtOnceShareAFewArenas)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps arenas of its own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AllocateOnManyThreadsAtOnce(), ::testing::ExitedWithCode(0), "grown");
}

TEST(Clock, NeverRunsBackwards)
{
    const std::uint32_t a = win32::GetTickMilliseconds();
    const std::uint32_t b = win32::GetTickMilliseconds();
    EXPECT_LT(b - a, 1000u);
}

// The real spawner with a program that makes a file named by its argument: the
// shell's metacharacters in the name must reach it as plain characters.
TEST(SpawnLauncher, ArgumentsReachTheProgramUnchangedAndNothingElseRuns)
{
    const TempDir dir;
    const std::filesystem::path folder(dir.Path());
    const std::string name = "a b \"q\" 'r' $(touch pwned) `touch pwned2`; touch pwned3 & |x";
    const std::string file = (folder / name).string();

    const pid_t pid = win32::SpawnLauncher::Spawn({"touch", file});
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string(), name);
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    EXPECT_EQ(win32::SpawnLauncher::Spawn({}), -1);
    EXPECT_EQ(win32::SpawnLauncher::Spawn({"pavo-no-such-program-anywhere"}), -1);
}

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
    win32::ShellLauncher* previous = win32::SetShellLauncher(&recorder);
    EXPECT_TRUE(win32::ShellOpen("/m/x y;z"));
    EXPECT_FALSE(win32::ShellOpen("-h"));
    EXPECT_FALSE(win32::ShellOpen(""));
    win32::SetShellLauncher(previous);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", "/m/x y;z"}));
    EXPECT_NE(&win32::GetShellLauncher(), &recorder);
}

} // namespace
