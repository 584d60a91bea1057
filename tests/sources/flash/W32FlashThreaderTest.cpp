// The Flash threader runs every Flash command on the user-interface thread:
// at once when sent there, otherwise one sender at a time through the slot,
// served by the application's main-thread work, or withdrawn at the time limit.
#include "sources/MainThreadWork.h"
#include "sources/flash/W32FlashThreader.h"
#include "tests/support/FlashFixture.h"

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Opens one movie with two empty variables, a and b, so that a test can tell from their values
// which commands have run. The thread that runs the test stands for the user-interface thread.
struct W32FlashThreaderTest : FlashControlFixture {
    void SetUp() override
    {
        FlashControlFixture::SetUp();
        movie->variables = {{L"a", L""}, {L"b", L""}};
        player = OpenMovie();
        ASSERT_TRUE(player);
    }
    void TearDown() override
    {
        // The player goes first, while the fake control set up by the base fixture is still there
        // for its closing calls.
        player.reset();
        FlashControlFixture::TearDown();
    }
    // Every control call came on this thread.
    void ExpectAllOnThisThread()
    {
        for (const auto& call : movie->Calls())
            EXPECT_EQ(call.thread, std::this_thread::get_id()) << std::string(call.name.begin(), call.name.end());
    }

    std::unique_ptr<W32FlashMoviePlayer> player;
};

} // namespace

TEST_F(W32FlashThreaderTest, TheUserInterfaceThreadRunsItsCommandAtOnceWhileAWorkerHoldsTheLock)
{
    std::thread worker([&] { player->SetVariable(L"a", L"1"); });
    // The worker has stored its command under the lock and waits for it.
    ASSERT_TRUE(application->WaitForWakeUps(1));
    // Returns without serving the worker's command, which is why a is still empty two lines below.
    // If this call waited for the slot, it would wait on a worker that only this thread can serve.
    EXPECT_TRUE(player->SetVariable(L"b", L"2"));
    EXPECT_EQ(movie->Variable(L"b"), L"2");
    EXPECT_EQ(movie->Variable(L"a"), L"");

    EXPECT_TRUE(application->ServeUntil([&] { return movie->Variable(L"a") == L"1"; }));
    worker.join();
    ExpectAllOnThisThread();
}

TEST_F(W32FlashThreaderTest, WorkersTakeTheSlotInTurn)
{
    constexpr int kEach = 25;
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    const auto send = [&](const wchar_t* name) {
        for (int i = 0; i < kEach; ++i) {
            if (!player->SetVariable(name, std::to_wstring(i)))
                ++failed;
            // Counted after any failure is noted, so once done reaches 50 the failure count is
            // final.
            ++done;
        }
    };
    std::thread first(send, L"a");
    std::thread second(send, L"b");
    const bool served = application->ServeUntil([&] { return done.load() == 2 * kEach; });
    EXPECT_TRUE(served);
    if (!served) {
        // A lost command leaves its sender waiting for good.
        first.detach();
        second.detach();
        return;
    }
    first.join();
    second.join();
    EXPECT_EQ(failed.load(), 0);
    std::vector<std::wstring> a, b;
    for (const std::wstring& call : movie->CallNames()) {
        // The prefix is 14 characters long, so substr(14) leaves just the value. The two senders
        // may interleave freely; only the order within each one is fixed, 0 to 24 without gaps or
        // repeats.
        if (call.rfind(L"SetVariable a=", 0) == 0)
            a.push_back(call.substr(14));
        if (call.rfind(L"SetVariable b=", 0) == 0)
            b.push_back(call.substr(14));
    }
    std::vector<std::wstring> expected;
    for (int i = 0; i < kEach; ++i)
        expected.push_back(std::to_wstring(i));
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    ExpectAllOnThisThread();
}

TEST_F(W32FlashThreaderTest, AWorkersCommandRunsWhileTheUserInterfaceThreadWaitsForIt)
{
    wxSemaphore finished(0, 0);
    std::thread worker([&] {
        player->SetVariable(L"a", L"3");
        finished.Post();
    });
    int steps = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The callback waits one step at a time and returns true to end the wait. Between steps the
    // pending command gets its turn; the semaphore is posted only after that command has returned.
    // The 30-second deadline keeps a lost command from looping here forever.
    WaitServingMainThread([&](int timeoutMs) {
        ++steps;
        EXPECT_EQ(timeoutMs, kMainThreadWaitStepMs);
        return finished.WaitTimeout(unsigned(timeoutMs)) == wxSEMA_NO_ERROR ||
               std::chrono::steady_clock::now() > deadline;
    });
    worker.join();
    EXPECT_EQ(movie->Variable(L"a"), L"3");
    EXPECT_GE(steps, 1);
    ExpectAllOnThisThread();
}

TEST_F(W32FlashThreaderTest, NothingPendingRunsNothing)
{
    EXPECT_FALSE(W32FlashThreader::GetInstance()->GetCommandSlot().RunPending());
    // Starts as true, so the false checked below must come from the call on the other thread.
    bool ran = true;
    std::thread other([&] { ran = W32FlashThreader::GetInstance()->GetCommandSlot().RunPending(); });
    other.join();
    EXPECT_FALSE(ran);
}

TEST_F(W32FlashThreaderTest, ACommandNobodyServesIsWithdrawnAtTheTimeLimitAndNeverRunsLater)
{
    // With a limit of 0 the worker gives up by itself, so it can be joined without serving
    // anything.
    W32FlashThreader::GetInstance()->GetCommandSlot().SetTimeLimit(0);
    bool set = true;
    // Nothing serves the user-interface thread's work: the sender gives up.
    std::thread worker([&] { set = player->SetVariable(L"a", L"1"); });
    worker.join();
    EXPECT_FALSE(set);
    // The slot is empty again after the withdrawal, so a late serve finds nothing to run and a
    // keeps its empty value.
    EXPECT_FALSE(W32FlashThreader::GetInstance()->GetCommandSlot().RunPending());
    EXPECT_EQ(movie->Variable(L"a"), L"");
}
