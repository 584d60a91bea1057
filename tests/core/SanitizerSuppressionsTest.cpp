// The thread sanitizer's suppressions (tests/support/ThreadSanitizerSuppressions.cpp)
// silence reports that belong to the toolkit libraries. A race of our own
// code must still be reported when GLib calls that code, as it calls window
// code from its main loop: GLib's frames are then on the stack beneath ours.
// (The leak checker's counterpart is tests/platform/dshow/LeakReportsTest.cpp.)
//
// The planting test is faulty on purpose, so it is disabled; in a
// ThreadSanitizer build (make tsan) the enabled test runs it in a child
// process and reads the child's report, which must be a data race on
// `g_counter` through the GLib callback. In other builds there is no
// report to read and the test is skipped.
#include "tests/support/TempDir.h"
#include "tests/support/ToolCommand.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace {

int g_counter = 0;  // written by two threads that nothing orders

gboolean TouchTheCounter(gpointer loop)
{
    ++g_counter;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Runs a main loop until `callback`, called from it, quits the loop.
void RunFromTheMainLoop(GSourceFunc callback)
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(callback, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

TEST(SanitizerSuppressions, DISABLED_ARaceUnderAGLibCallbackIsReported)
{
    // A relaxed flag tells this thread the other write is done without
    // ordering the two writes for the sanitizer.
    std::atomic<bool> written{false};
    std::thread other([&] {
        g_counter = 1;
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed)) {
    }
    RunFromTheMainLoop(TouchTheCounter);
    other.join();
    EXPECT_EQ(g_counter, 2);
}

TEST(SanitizerSuppressions, ARaceOfOursUnderAGLibCallbackIsReported)
{
#ifndef __SANITIZE_THREAD__
    GTEST_SKIP() << "the report comes from a thread-sanitized build";
#endif
    TempDir dir;
    const std::string output = dir.File("report.txt");
    const int status = RunTool(std::filesystem::read_symlink("/proc/self/exe").string(),
                               "--gtest_also_run_disabled_tests "
                               "--gtest_filter=SanitizerSuppressions.DISABLED_ARaceUnderAGLibCallbackIsReported",
                               output);
    const std::string report = ReadToolOutput(output);
    EXPECT_NE(status, 0) << report;
    EXPECT_NE(report.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("TouchTheCounter"), std::string::npos) << report;
}

} // namespace
