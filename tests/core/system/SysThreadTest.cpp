// Thread bodies: the flags, the trace lines, exceptions, and the wx runner.
#include "core/system/SysThread.h"
#include "core/Trace.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "core/text/WideFormat.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Keeps the threads it is given and runs them when the test says: the moment
// between Start and the new thread's first step, held open.
class DeferredExecuter : public SysThreadExecuter {
public:
    bool Execute(SysThread* thread) override
    {
        if (refuse)
            return false;
        pending.push_back(thread);
        return true;
    }
    void RunAll()
    {
        for (SysThread* t : pending)
            t->ThreadMain();
        pending.clear();
    }
    std::vector<SysThread*> pending;
    bool refuse = false;
};

// Loops until asked to stop; counts its turns.
class PollingBody : public SysThread {
public:
    std::atomic<int> turns{0};
    std::atomic<bool> running{false};

protected:
    bool Run() override
    {
        running = true;
        while (!IsStopRequested())
            ++turns;
        return true;
    }
};

class ThrowingBody : public SysThread {
protected:
    bool Run() override { throw std::runtime_error("body failed"); }
};

std::wstring Line(const wchar_t* format, const SysThread* thread)
{
    return FormatWideString(format, static_cast<const void*>(thread));
}

class ThreadFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        SysThreadExecuter::Uninstall();
    }
    ScopedTrace<> trace;
};

TEST_F(ThreadFixture, AStopRequestedBeforeTheBodyRunsStopsIt)
{
    auto* runner = new DeferredExecuter;
    SysThreadExecuter::Install(runner);
    PollingBody body;
    ASSERT_TRUE(body.Start());
    body.RequestStop();
    EXPECT_FALSE(body.HasFinished());
    runner->RunAll(); // would loop forever if the new thread cleared the request
    EXPECT_TRUE(body.HasFinished());
    EXPECT_EQ(body.turns, 0);
}

TEST_F(ThreadFixture, StartClearsTheFlagsOfTheLastRun)
{
    auto* runner = new DeferredExecuter;
    SysThreadExecuter::Install(runner);
    PollingBody body;
    ASSERT_TRUE(body.Start());
    body.RequestStop();
    runner->RunAll();
    ASSERT_TRUE(body.HasFinished());

    ASSERT_TRUE(body.Start());
    EXPECT_FALSE(body.HasFinished());
    EXPECT_FALSE(body.IsStopRequested());
}

TEST_F(ThreadFixture, ABodyThatThrowsStillFinishesWithItsTraceLines)
{
    auto* runner = new DeferredExecuter;
    SysThreadExecuter::Install(runner);
    ThrowingBody body;
    ASSERT_TRUE(body.Start());
    ASSERT_EQ(runner->pending.size(), 1u);
    EXPECT_FALSE(body.ThreadMain());
    runner->pending.clear();
    EXPECT_TRUE(body.HasFinished());
    EXPECT_EQ(trace->DebugLines(), (std::vector<std::wstring>{
                                  Line(L"Starting thread %08X", &body),
                                  Line(L"Exception in thread %08X, bailing out", &body),
                                  Line(L"Quitting thread %08X", &body),
                              }));
}

TEST_F(ThreadFixture, AThreadThatCannotBeCreatedReportsFalseAndIsFinished)
{
    PollingBody noRunner;
    EXPECT_FALSE(noRunner.Start());
    EXPECT_TRUE(noRunner.HasFinished());

    auto* runner = new DeferredExecuter;
    runner->refuse = true;
    SysThreadExecuter::Install(runner);
    PollingBody refused;
    EXPECT_FALSE(refused.Start());
    EXPECT_TRUE(refused.HasFinished());
    EXPECT_EQ(trace->DebugLines().back(), Line(L"Could not start thread %08X", &refused));
}

// The real runner. The test waits for the body's last trace line on a
// condition variable; the finished flag is set right after that line.
void WaitFinished(RecordingTrace& trace, SysThread& thread)
{
    trace.WaitFor(Line(L"Quitting thread %08X", &thread));
    while (!thread.HasFinished())
        std::this_thread::yield();
}

TEST_F(ThreadFixture, TheWxRunnerRunsTheBodyUntilItIsStopped)
{
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
    PollingBody body;
    ASSERT_TRUE(body.Start());
    trace->WaitFor(Line(L"Starting thread %08X", &body));
    body.RequestStop();
    WaitFinished(*trace, body);
    EXPECT_TRUE(body.running);
}

TEST_F(ThreadFixture, TheWxRunnerSurvivesABodyThatThrows)
{
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
    auto* body = new ThrowingBody;
    ASSERT_TRUE(body->Start());
    WaitFinished(*trace, *body);
    delete body; // the owner may delete it as soon as it has finished
    const auto lines = trace->DebugLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind(L"Exception in thread ", 0), 0u);
}

// Set by the destructor of a thread-local object of the body's thread, which
// runs after ThreadMain has returned, in the thread's own end.
std::atomic<bool> g_threadEnded{false};

struct EndOfThread {
    ~EndOfThread()
    {
        // Some work after the finished flag, as a GPU driver's clean-up does.
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        g_threadEnded = true;
    }
};

class ThreadLocalBody : public SysThread {
protected:
    bool Run() override
    {
        thread_local EndOfThread end;
        (void)end;
        return true;
    }
};

TEST(SysThreadJoin, AJoinedThreadHasWhollyEndedItsThreadLocalCleanUpIncluded)
{
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
    for (int run = 0; run < 3; ++run) {
        g_threadEnded = false;
        ThreadLocalBody body;
        ASSERT_TRUE(body.StartJoinable());
        while (!body.HasFinished())
            std::this_thread::yield();
        body.Join();
        EXPECT_TRUE(g_threadEnded.load()) << "run " << run;
        body.Join(); // nothing left to wait for
    }

    // A runner that keeps no threads refuses, and the owner is released.
    DeferredExecuter* deferred = new DeferredExecuter;
    SysThreadExecuter::Install(deferred);
    ThreadLocalBody refused;
    EXPECT_FALSE(refused.StartJoinable());
    EXPECT_TRUE(refused.HasFinished());
    refused.Join();
    SysThreadExecuter::Uninstall();
}

} // namespace
