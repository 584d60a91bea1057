// Player worker threads on a gated fake player: the order of commands, who
// waits for what, the hand-over around the last Release, waits on the
// user-interface thread that serve its pending work, and a thread runner
// that refuses. Every test runs under a watchdog, so a hang fails instead of
// stalling the suite.
#include "SourcesFixture.h"

#include "core/ApplicationBase.h"
#include "core/system/SysTime.h"
#include "tests/support/GatedMoviePlayer.h"
#include "tests/support/IdleApplication.h"
#include "tests/support/Watchdog.h"
#include "tests/support/WaitUntil.h"

#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ThreaderTest : SourcesFixture {
    Watchdog watchdog;
};

TEST_F(ThreaderTest, TicksSentWhileTheWorkerDecodesRunInOrder)
{
    GatedPlayer player;
    ASSERT_TRUE(player.Acquire(true));
    player.advanceGate.Close();
    std::thread sender([&] {
        for (double t : {1.0, 2.0, 3.0})
            player.Tick(t, false);
    });
    player.advanceGate.WaitUntilReached();
    player.advanceGate.Open();
    sender.join();
    player.Release();
    EXPECT_EQ(player.CallNames(),
              (std::vector<std::string>{"start", "started", "advance 1", "advance 2", "advance 3", "stop"}));
    for (const GatedPlayer::Call& c : player.Calls())
        EXPECT_NE(c.thread, std::this_thread::get_id()) << c.what;
}

// The render thread's two-part step: StartTick returns with the step still
// held on the worker; under a stepped clock FinishTick returns only once it
// has run, under the real-time clock at once.
TEST_F(ThreaderTest, StartTickLeavesTheStepRunningAndFinishTickWaitsWhereTheClockIsStepped)
{
    struct CountingPlayer : GatedPlayer {
        void Advance(const double& now) override
        {
            GatedPlayer::Advance(now);
            ++advanced;
        }
        std::atomic<int> advanced{0};
    };
    for (bool stepped : {true, false}) {
        SCOPED_TRACE(stepped ? "stepped clock" : "real-time clock");
        (*clock)->followsRealTime = !stepped;
        CountingPlayer player;
        ASSERT_TRUE(player.Acquire(true));
        player.advanceGate.Close();
        player.StartTick(5);
        player.advanceGate.WaitUntilReached();
        if (stepped) {
            std::thread opener([&] { player.advanceGate.Open(); });
            player.FinishTick();
            EXPECT_EQ(player.advanced.load(), 1);
            opener.join();
        } else {
            player.FinishTick();
            EXPECT_EQ(player.advanced.load(), 0);
            player.advanceGate.Open();
        }
        // Once finished, a second FinishTick has nothing to wait for.
        player.FinishTick();
        player.Release();
        EXPECT_EQ(player.CallNames(), (std::vector<std::string>{"start", "started", "advance 5", "stop"}));
    }
}

TEST_F(ThreaderTest, AcquireWithoutWaitingReturnsWhileStartRunsAndATickWaitsForIt)
{
    GatedPlayer player;
    player.startGate.Close();
    ASSERT_TRUE(player.Acquire(false));
    player.startGate.WaitUntilReached();  // Acquire returned with Start still held
    std::thread sender([&] { player.Tick(7, false); });
    player.startGate.Open();
    sender.join();
    player.Release();
    EXPECT_EQ(player.CallNames(), (std::vector<std::string>{"start", "started", "advance 7", "stop"}));
}

TEST_F(ThreaderTest, LastReleaseReturnsOnceTheWorkerThreadHasEnded)
{
    GatedPlayer player;
    ASSERT_TRUE(player.Acquire(true));
    ASSERT_TRUE(player.Acquire(true));
    player.Release();
    EXPECT_FALSE(trace->HasPrefix(L"Quitting thread"));
    player.Release();
    EXPECT_TRUE(trace->HasPrefix(L"Quitting thread"));
    EXPECT_EQ(player.GetPlayState(), PlayStateStopped);

    // Without a worker the player steps on the caller's thread again.
    player.Tick(9, false);
    EXPECT_EQ(player.Calls().back().thread, std::this_thread::get_id());
}

// A player whose Stop, or whose command under way, takes longer than the
// stop's limit: the last Release returns once 10 s have passed since it
// began, says so once, and the worker ends by itself afterwards.
TEST_F(ThreaderTest, ALastReleaseGivesUpAPlayerThatMissesTheStopLimit)
{
    for (bool stopIsSlow : {true, false}) {
        SCOPED_TRACE(stopIsSlow ? "slow stop" : "slow command before the stop");
        trace->Clear();
        GatedPlayer player;
        ASSERT_TRUE(player.Acquire(true));
        Gate& gate = stopIsSlow ? player.stopGate : player.advanceGate;
        gate.Close();
        if (!stopIsSlow) {
            player.Tick(7, false);
            gate.WaitUntilReached();
        }
        // The clock runs on while the Release waits; the gate stays closed.
        std::atomic<bool> released{false};
        std::thread ticking([&] {
            while (!released.load()) {
                (*clock)->Advance(50);
                std::this_thread::yield();
            }
        });
        const std::uint32_t begin = ReadSysMilliseconds();
        player.Release();
        const std::uint32_t end = ReadSysMilliseconds();
        released.store(true);
        ticking.join();
        EXPECT_GE(end - begin, 10000u);
        EXPECT_EQ(trace->Count(L"Player worker of gated.mov did not end"), 1);
        EXPECT_EQ(player.GetReferenceCount(), 0);

        gate.Open();
        player.WaitForReturn();
        // The abandoned worker's thread ends by itself.
        EXPECT_TRUE(WaitUntil([&] { return trace->HasPrefix(L"Quitting thread"); }, std::chrono::seconds(30)));
        player.Tick(9, false); // no worker: runs here
        EXPECT_EQ(player.Calls().back().thread, std::this_thread::get_id());
        const auto names = player.CallNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "stop"), stopIsSlow ? 1 : 0)
            << "an abandoned worker runs nothing more";
    }
}

TEST_F(ThreaderTest, SendersAndAnAcquireRacingTheLastReleaseNeitherHangNorLoseThePlayer)
{
    GatedPlayer player;
    ASSERT_TRUE(player.Acquire(true));
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::thread ticker([&] {
            for (int i = 1; i <= 20; ++i)
                player.Tick(round * 100 + i, false);
        });
        std::thread positioner([&] {
            for (int i = 0; i < 20; ++i)
                player.SetPosition(2 + i * 0.01);
        });
        bool acquired = false;
        std::thread acquirer([&] { acquired = player.Acquire(true); });
        player.Release();
        ticker.join();
        positioner.join();
        acquirer.join();
        ASSERT_TRUE(acquired);
        ASSERT_EQ(player.GetReferenceCount(), 1);
        EXPECT_EQ(player.GetPlayState(), PlayStatePlaying);
        // A worker runs it: a position goes to another thread.
        const double probe = 1000 + round;
        player.SetPosition(probe);
        EXPECT_NE(player.WaitForShown(probe), std::this_thread::get_id());
    }
    player.Release();
    EXPECT_EQ(player.GetPlayState(), PlayStateStopped);
}

// An application whose pending work frees the worker waiting for the
// user-interface thread.
class ServingApplication : public IdleApplication {
public:
    explicit ServingApplication(Gate& gate) : m_gate(gate) {}
    bool ProcessMainThreadWork() override
    {
        if (!wxIsMainThread())
            return false;
        ++served;
        m_gate.Open();
        return true;
    }
    int served = 0;

private:
    Gate& m_gate;
};

TEST_F(ThreaderTest, UserInterfaceThreadSendingServesAWorkerThatWaitsForIt)
{
    GatedPlayer player;
    auto* application = new ServingApplication(player.userInterfaceGate);
    ApplicationBase::Install(application);
    ASSERT_TRUE(player.Acquire(true));
    player.SetPosition(GatedPlayer::kNeedsUserInterface);
    player.userInterfaceGate.WaitUntilReached();
    player.SetPosition(2);  // needs the slot, which the worker keeps until served
    EXPECT_GE(application->served, 1);
    player.Release();
    EXPECT_EQ(player.GetShownPositions(), (std::vector<double>{0, 0.125, 2}));
    ApplicationBase::Uninstall();
}

class RefusingRunner : public SysThreadExecuter {
public:
    bool Execute(SysThread*) override { return false; }
};

TEST_F(ThreaderTest, AWorkerThatCannotStartMakesAcquireFail)
{
    GatedPlayer player;
    SysThreadExecuter::Install(new RefusingRunner);
    EXPECT_FALSE(player.Acquire(true));
    EXPECT_EQ(player.GetReferenceCount(), 0);
    EXPECT_EQ(player.starts, 0);
    player.Tick(3, false);  // no worker was kept: runs here
    EXPECT_EQ(player.Calls().back().thread, std::this_thread::get_id());

    SysThreadExecuter::Install(new WXWSysThreadExecuter);
    EXPECT_TRUE(player.Acquire(true));
    player.Release();
}

TEST_F(ThreaderTest, NewPlayModeRestartsAnEndedPlayerOnTheCallingThread)
{
    GatedPlayer player;
    ASSERT_TRUE(player.OpenIfNeeded());
    ASSERT_TRUE(player.Acquire(true));
    player.SetRange(0, 1);
    player.SetPlayMode(PlayModeOnce);
    player.Tick(10, false);
    player.Tick(12, false);
    player.WaitForShown(1);
    ASSERT_TRUE(player.HasReachedEnd());

    player.SetPlayMode(PlayModeLoop);
    const std::vector<GatedPlayer::Call> calls = player.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].what, "stop");
    EXPECT_EQ(calls[calls.size() - 3].thread, std::this_thread::get_id());
    EXPECT_EQ(calls.back().what, "started");
    EXPECT_FALSE(player.HasReachedEnd());
    player.Release();
}

// A player whose speed goes the way of players without the software clock:
// through the worker while there is one.
class SpeedPlayer : public GatedPlayer {
public:
    void SetSpeed(float speed) override { MoviePlayer::SetSpeed(speed); }
    void ApplySpeed(float speed) override
    {
        ++applied;
        appliedOn = std::this_thread::get_id();
        GatedPlayer::ApplySpeed(speed);
    }
    int applied = 0;
    std::thread::id appliedOn;
};

TEST_F(ThreaderTest, SpeedChangesGoThroughTheWorkerWhileThereIsOne)
{
    SpeedPlayer player;
    ASSERT_TRUE(player.Acquire(true));
    player.SetSpeed(1);  // the speed it has: nothing
    player.SetSpeed(2);
    player.Release();  // waits for the worker, so the change has run
    EXPECT_EQ(player.applied, 1);
    EXPECT_NE(player.appliedOn, std::this_thread::get_id());
    EXPECT_EQ(player.GetSpeed(), 2);

    player.SetSpeed(3);
    EXPECT_EQ(player.appliedOn, std::this_thread::get_id());
}

TEST_F(ThreaderTest, ThumbnailOfAThreadedPlayerDecodesOnlyOnItsWorker)
{
    GatedPlayer player;
    ASSERT_TRUE(player.OpenIfNeeded());
    ASSERT_NE(player.GetThumbnailFrame(), nullptr);
    EXPECT_EQ(player.GetReferenceCount(), 0);
    ASSERT_FALSE(player.GetShown().empty());
    for (const FakeMoviePlayer::Shown& s : player.GetShown())
        EXPECT_NE(s.thread, std::this_thread::get_id()) << s.position;
    EXPECT_EQ(player.GetShownPositions().back(), 50);
}

} // namespace
