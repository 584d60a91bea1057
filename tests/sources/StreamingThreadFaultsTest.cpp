// ThreadSanitizer's entries for GStreamer and the decoders beneath it
// (tests/support/ThreadSanitizerSuppressions.cpp) silence their own
// reports only. A fault of our code on a streaming thread, where the app
// sink calls it with GStreamer's and the decoder's frames beneath ours,
// must still be reported.
//
// The four planting tests are faulty on purpose, so they are disabled; in
// a ThreadSanitizer build (make tsan) the enabled test runs each in a child
// process and reads the child's report: a data race on `g_samples` or a
// lock-order inversion between `g_first` and `g_second`, whose stack runs
// through the test's listener or callback. In other builds there is no
// report to read and the test is skipped.
#include "platform/dshow/CaptureDevices.h"
#include "platform/dshow/CaptureGraph.h"
#include "platform/dshow/PlaybackGraph.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"
#include "tests/support/ToolCommand.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

int g_samples = 0;  // written by the streaming thread and the test, unordered
std::mutex g_first, g_second;

// A relaxed flag: it tells the test that the streaming thread has been
// here without ordering anything for the sanitizer.
std::atomic<bool> g_called{false};

void CountUnordered()
{
    ++g_samples;
    g_called.store(true, std::memory_order_relaxed);
}

// The second lock under the first; the test takes them the other way round.
void LockInOrder()
{
    std::lock_guard<std::mutex> first(g_first);
    std::lock_guard<std::mutex> second(g_second);
    g_called.store(true, std::memory_order_relaxed);
}

void WaitForTheStreamingThread()
{
    g_called.store(false, std::memory_order_relaxed);
    ASSERT_TRUE(WaitUntil([] { return g_called.load(std::memory_order_relaxed); }, std::chrono::seconds(20)))
        << "no sample came";
}

void LockInReverse()
{
    std::lock_guard<std::mutex> second(g_second);
    std::lock_guard<std::mutex> first(g_first);
}

void CountHere()
{
    ++g_samples;
}

// The test's half of a race, done while the stream runs: between two calls
// of the listener or callback, with nothing of GStreamer's (its stream
// locks, taken as the graph stops) ordering it after the first.
using Meanwhile = void (*)();

// A movie the decoder of libavcodec decodes on the streaming thread.
void PlayWithListener(void (*listener)(), Meanwhile meanwhile)
{
    const std::string movie = TestMedia::Make(
        "faults.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 10), "-frames:v", "30", "-c:v", "mpeg4"});
    ASSERT_FALSE(movie.empty());
    dshow::PlaybackGraph graph;
    std::wstring error;
    ASSERT_TRUE(graph.Connect(std::wstring(movie.begin(), movie.end()), dshow::PlaybackSubtype::Bgr24, error));
    graph.SetSampleListener(listener);
    ASSERT_EQ(graph.Run(), dshow::kGraphOk);
    WaitForTheStreamingThread();
    meanwhile();
    WaitForTheStreamingThread();
    graph.Disconnect();
}

// The test backend's pattern device, whose samples reach the callback.
void CaptureWithCallback(void (*callback)(), Meanwhile meanwhile)
{
    dshow::SetCaptureBackend("test");
    const std::wstring path = dshow::AddTestCaptureDevice(L"Faulty", "smpte", 32, 24);
    dshow::CaptureGraph graph;
    std::wstring error;
    ASSERT_TRUE(graph.Open(path, error));
    ASSERT_TRUE(graph.Build([callback](const std::uint8_t*, std::size_t) { callback(); }, error));
    ASSERT_TRUE(graph.Run());
    WaitForTheStreamingThread();
    meanwhile();
    WaitForTheStreamingThread();
    graph.Stop();
    dshow::ClearTestCaptureDevices();
    dshow::SetCaptureBackend("");
}

TEST(StreamingThreadFaults, DISABLED_ARaceInASampleListenerIsReported)
{
    PlayWithListener(CountUnordered, CountHere);
}

TEST(StreamingThreadFaults, DISABLED_ALockOrderInversionInASampleListenerIsReported)
{
    // Once the stream has stopped: taken while it runs, the two orders could
    // really deadlock.
    PlayWithListener(LockInOrder, [] {});
    LockInReverse();
}

TEST(StreamingThreadFaults, DISABLED_ARaceInACaptureCallbackIsReported)
{
    CaptureWithCallback(CountUnordered, CountHere);
}

TEST(StreamingThreadFaults, DISABLED_ALockOrderInversionInACaptureCallbackIsReported)
{
    CaptureWithCallback(LockInOrder, [] {});
    LockInReverse();
}

TEST(StreamingThreadFaults, EachPlantedFaultIsReportedThroughOurFrames)
{
#ifndef __SANITIZE_THREAD__
    GTEST_SKIP() << "the reports come from a thread-sanitized build";
#endif
    struct Planted {
        const char* test;
        const char* warning;
        const char* frame;  // a function of ours the report's stacks run through
    };
    const Planted planted[] = {
        {"ARaceInASampleListenerIsReported", "WARNING: ThreadSanitizer: data race", "CountUnordered"},
        {"ALockOrderInversionInASampleListenerIsReported", "WARNING: ThreadSanitizer: lock-order-inversion",
         "LockInOrder"},
        {"ARaceInACaptureCallbackIsReported", "WARNING: ThreadSanitizer: data race", "CountUnordered"},
        {"ALockOrderInversionInACaptureCallbackIsReported", "WARNING: ThreadSanitizer: lock-order-inversion",
         "LockInOrder"},
    };
    TempDir dir;
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.test);
        const std::string output = dir.File(std::string(p.test) + ".txt");
        const std::string filter = std::string("--gtest_filter=StreamingThreadFaults.DISABLED_") + p.test;
        const int status = RunTool(std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_also_run_disabled_tests " + filter, output);
        const std::string report = ReadToolOutput(output);
        EXPECT_NE(status, 0) << report;
        EXPECT_NE(report.find(p.warning), std::string::npos) << report;
        EXPECT_NE(report.find(p.frame), std::string::npos) << report;
    }
}

} // namespace
