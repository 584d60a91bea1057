// The thread sanitizer's suppressions (tests/support/ThreadSanitizerSuppressions.cpp)
// silence reports that belong to the toolkit libraries. A race of our own
// code must still be reported when GLib calls that code, as it calls window
// code from its main loop: GLib's frames are then on the stack beneath ours.
// (The leak checker's counterpart is tests/platform/LeakReportsTest.cpp.)
//
// This test is faulty on purpose, so it is disabled. Run it by hand in a
// ThreadSanitizer build (make tsan):
//   cd build-tsan && tests/core/core_unit_tests --gtest_also_run_disabled_tests
//       --gtest_filter='SanitizerSuppressions.*Race*'
// It must print "WARNING: ThreadSanitizer: data race" on `g_counter`; the
// program then exits with a failure.
#include <glib.h>

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
