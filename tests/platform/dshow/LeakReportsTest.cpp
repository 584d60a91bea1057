// Leak reports of the address-sanitized build (make asan). Its suppressions
// (tests/support/AddressSanitizerOptions.cpp) leave out what GLib and
// GStreamer keep for themselves; a GLib or GStreamer block that our code
// made and lost must still be reported, whatever allocator it came from and
// whether or not GLib's frames lie beneath ours.
//
// The planting test loses four such blocks on purpose, so it is disabled;
// the enabled test runs it in a child process and reads the child's report.
// In other builds there is no report to read and the test is skipped.
#include "platform/dshow/GstRuntime.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolCommand.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdlib.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each lost block is written here and the pointer overwritten, so that no
// copy of it stays anywhere the leak checker scans.
void* volatile g_lost = nullptr;

__attribute__((noinline)) void LoseAGLibString()
{
    g_lost = g_strdup("a string from GLib's allocator");
    g_lost = nullptr;
}

__attribute__((noinline)) void LoseABuffer()
{
    g_lost = gst_buffer_new_allocate(nullptr, 4096, nullptr);
    g_lost = nullptr;
}

__attribute__((noinline)) void LoseAnElement()
{
    g_lost = gst_element_factory_make("fakesink", nullptr);
    g_lost = nullptr;
}

// Run from GLib's main loop, so GLib's dispatch frames lie beneath it.
__attribute__((noinline)) gboolean LoseCapsFromTheMainLoop(gpointer loop)
{
    g_lost = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, 64, nullptr);
    g_lost = nullptr;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

const std::array<const char*, 4> kPlanted = {"LoseAGLibString", "LoseABuffer", "LoseAnElement",
                                             "LoseCapsFromTheMainLoop"};

TEST(LeakReports, DISABLED_LoseFourGLibAndGStreamerBlocks)
{
    std::wstring error;
    ASSERT_TRUE(dshow::EnsureGStreamer(error));
    // On a thread of their own: its stack is gone by the time the checker
    // runs at exit, and no stale copy of a pointer there hides a block.
    std::thread planter([] {
        LoseAGLibString();
        LoseABuffer();
        LoseAnElement();
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        GSource* idle = g_idle_source_new();
        g_source_set_callback(idle, LoseCapsFromTheMainLoop, loop, nullptr);
        g_source_attach(idle, context);
        g_source_unref(idle);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
    planter.join();
}

// The report's leaks, one text each: a "Direct leak" or "Indirect leak" line
// and its stack.
std::vector<std::string> Leaks(const std::string& report)
{
    std::vector<std::string> leaks;
    std::istringstream lines(report);
    std::string line;
    bool inLeak = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Direct leak", 0) == 0 || line.rfind("Indirect leak", 0) == 0) {
            leaks.push_back(line + "\n");
            inLeak = true;
        } else if (line.empty()) {
            inLeak = false;
        } else if (inLeak) {
            leaks.back() += line + "\n";
        }
    }
    return leaks;
}

TEST(LeakReports, GLibAndGStreamerBlocksOurCodeLosesAreReportedAndNothingElse)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "leak reports come from an address-sanitized build";
#endif
    // GLib's slice allocator keeps its blocks in pages of its own, where a
    // lost one is never seen; make asan runs every program so.
    setenv("G_SLICE", "always-malloc", 1);
    TempDir dir;
    const std::string output = dir.File("report.txt");
    const int status = RunTool(std::filesystem::read_symlink("/proc/self/exe").string(),
                               "--gtest_also_run_disabled_tests "
                               "--gtest_filter=LeakReports.DISABLED_LoseFourGLibAndGStreamerBlocks",
                               output);
    const std::string report = ReadToolOutput(output);
    EXPECT_NE(status, 0) << report;
    ASSERT_NE(report.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << report;

    const std::vector<std::string> leaks = Leaks(report);
    for (const char* planted : kPlanted) {
        bool found = false;
        for (const std::string& leak : leaks)
            found = found || leak.find(planted) != std::string::npos;
        EXPECT_TRUE(found) << planted << " is not reported:\n" << report;
    }
    // What GStreamer's start-up and its plug-in loading keep stays silent.
    for (const std::string& leak : leaks) {
        bool ours = false;
        for (const char* planted : kPlanted)
            ours = ours || leak.find(planted) != std::string::npos;
        EXPECT_TRUE(ours) << "a leak no test planted:\n" << leak;
    }
}

} // namespace
