// The test main and tests/support/lsan.supp silence sanitizer reports that
// belong to the toolkit libraries. A fault of our own code must still be
// reported when GLib calls that code, as it calls window code from its main
// loop: GLib's frames are then on the stack beneath ours.
//
// These tests are faulty on purpose, so they are disabled. Run them by hand
// in a ThreadSanitizer build (make tsan) and an AddressSanitizer one (make asan):
//   cd build-tsan && tests/core/core_unit_tests --gtest_also_run_disabled_tests
//       --gtest_filter='SanitizerSuppressions.*Race*'
//   cd build-asan && LSAN_OPTIONS=suppressions=../tests/support/lsan.supp tests/core/core_unit_tests
//       --gtest_also_run_disabled_tests --gtest_filter='SanitizerSuppressions.*Leak*'
// The first must print "WARNING: ThreadSanitizer: data race" on `g_counter`,
// the second "ERROR: LeakSanitizer: detected memory leaks" for the block of
// LoseABlock; each program then exits with a failure.
#include <glib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

int g_counter = 0;  // written by two threads that nothing orders
void* g_kept = nullptr;

gboolean TouchTheCounter(gpointer loop)
{
    ++g_counter;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

gboolean LoseABlock(gpointer loop)
{
    g_kept = new char[4096];
    g_kept = nullptr;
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

TEST(SanitizerSuppressions, DISABLED_ALeakUnderAGLibCallbackIsReported)
{
    RunFromTheMainLoop(LoseABlock);
    EXPECT_EQ(g_kept, nullptr);
}

} // namespace
