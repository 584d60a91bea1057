// A deck's switch away from a movie with a worker: the switch returns while
// the outgoing movie's stop is still under way on the releaser's thread, the
// movie stays held and in use until that stop has ended, and whatever must
// come after it (the engine's stop, the element's deletion, the same movie
// started again) waits for it. Live, a switch to a movie with a worker does
// not wait for its first picture: the outgoing visual plays on until it has
// come. Gated fake players stand for the decoders; every test runs under a
// watchdog, so a wait that never ends fails.
#include "engine/graph/PVSourceElement.h"
#include "engine/VisualHolds.h"
#include "tests/sources/SourcesFixture.h"
#include "tests/support/GatedMoviePlayer.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The background's element: no deck variables to look up.
constexpr int kBackground = 2;

struct VisualReleaserTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        DeleteSingleton<VisualHolds>();
        element = std::make_unique<PVSourceElement>(kBackground);
        element->CreateGPUResources(nullptr);
        element->Start(0.0);
    }
    void TearDown() override
    {
        outgoing.stopGate.Open();
        element.reset();
        DeleteSingleton<VisualHolds>();
        // Their pictures go back to the memory service before it goes.
        outgoing.CloseIfOpen();
        incoming.CloseIfOpen();
        SourcesFixture::TearDown();
    }
    // Plays the outgoing movie, then switches to the other one while the
    // outgoing movie's stop is held at its gate.
    void SwitchAwayHoldingTheStop()
    {
        element->SetVisual(&outgoing);
        ASSERT_EQ(outgoing.GetReferenceCount(), 1);
        outgoing.stopGate.Close();
        element->SetVisual(&incoming);
        outgoing.stopGate.WaitUntilReached();
    }
    // One frame at graph time t, as the graph runs it.
    void Frame(double t)
    {
        element->ResetFrame();
        element->SetTime(t);
        element->Process();
        element->EndFrame();
    }
    std::thread::id StopThread()
    {
        for (const GatedPlayer::Call& call : outgoing.Calls())
            if (call.what == "stop")
                return call.thread;
        return {};
    }
    // The movie's release has wholly ended: stopped once, no user, no hold.
    void ExpectReleased()
    {
        EXPECT_EQ(outgoing.stops.load(), 1);
        EXPECT_EQ(outgoing.GetReferenceCount(), 0);
        EXPECT_FALSE(VisualHolds::GetInstance()->IsHeld(&outgoing));
    }

    Watchdog watchdog;
    GatedPlayer outgoing;
    FakeMoviePlayer incoming{L"incoming.mov", 10, false};
    std::unique_ptr<PVSourceElement> element;
};

TEST_F(VisualReleaserTest, TheSwitchReturnsWhileTheOutgoingMovieStopsAndTheEngineStopWaitsForIt)
{
    SwitchAwayHoldingTheStop();
    EXPECT_NE(StopThread(), std::this_thread::get_id());
    EXPECT_EQ(element->GetVisual(), &incoming);
    EXPECT_EQ(incoming.starts.load(), 1);
    // Still being released: the library must not delete it.
    EXPECT_TRUE(VisualHolds::GetInstance()->IsHeld(&outgoing));
    EXPECT_EQ(outgoing.stops.load(), 0);

    std::thread opener([this] { outgoing.stopGate.Open(); });
    element->Stop();
    opener.join();
    ExpectReleased();
    EXPECT_EQ(incoming.stops.load(), 1);
}

TEST_F(VisualReleaserTest, DeletingTheElementWaitsForTheReleaseUnderWay)
{
    SwitchAwayHoldingTheStop();
    std::thread opener([this] { outgoing.stopGate.Open(); });
    element.reset();
    opener.join();
    ExpectReleased();
}

TEST_F(VisualReleaserTest, AMovieSwitchedBackToStartsAgainOnlyAfterItsStop)
{
    SwitchAwayHoldingTheStop();
    std::thread opener([this] { outgoing.stopGate.Open(); });
    element->SetVisual(&outgoing);
    opener.join();
    // Live, the start is not waited for.
    ASSERT_TRUE(WaitUntil([this] { return outgoing.CallNames().size() == 5; }, std::chrono::seconds(30)));
    EXPECT_EQ(outgoing.CallNames(), (std::vector<std::string>{"start", "started", "stop", "start", "started"}));
    EXPECT_EQ(outgoing.GetReferenceCount(), 1);
    EXPECT_TRUE(VisualHolds::GetInstance()->IsHeld(&outgoing));
    element->Stop();
    EXPECT_EQ(outgoing.stops.load(), 2);
    EXPECT_EQ(outgoing.GetReferenceCount(), 0);
}

TEST_F(VisualReleaserTest, LiveTheOutgoingMoviePlaysOnUntilTheIncomingMoviesFirstPicture)
{
    GatedPlayer starting;
    element->SetVisual(&outgoing);
    Frame(0.1);
    starting.startGate.Close();
    element->SetVisual(&starting);
    starting.startGate.WaitUntilReached();
    EXPECT_EQ(element->GetVisual(), &starting);
    Frame(0.2);
    EXPECT_EQ(outgoing.GetReferenceCount(), 1);
    EXPECT_TRUE(VisualHolds::GetInstance()->IsHeld(&outgoing));

    starting.startGate.Open();
    starting.WaitForShown(0.0);
    Frame(0.3);
    EXPECT_EQ(outgoing.GetReferenceCount(), 0);
    element->Stop();
    ExpectReleased();
    EXPECT_EQ(starting.GetReferenceCount(), 0);
}

TEST_F(VisualReleaserTest, LiveAMovieOnADarkDeckStartsWithoutBeingWaitedFor)
{
    outgoing.startGate.Close();
    element->SetVisual(&outgoing);
    outgoing.startGate.WaitUntilReached();
    Frame(0.1);
    EXPECT_EQ(outgoing.starts.load(), 0);
    outgoing.startGate.Open();
    outgoing.WaitForShown(0.0);
    Frame(0.2);
    EXPECT_EQ(element->GetVisual(), &outgoing);
    EXPECT_EQ(outgoing.GetReferenceCount(), 1);
}

TEST_F(VisualReleaserTest, TheOutgoingMovieGoesWhenTheIncomingOneGivesNoPictureOrTheRenderIsOffScreen)
{
    struct Case {
        bool live;
        bool frameless;
        double heldUntil;  // graph time after the switch at 0.1 up to which the outgoing movie plays
    };
    for (const Case c : {Case{true, true, 0.55}, Case{false, false, 0.0}}) {
        SCOPED_TRACE(c.live ? "live" : "off screen");
        (*clock)->followsRealTime = c.live;
        GatedPlayer first, second;
        second.frameless = c.frameless;
        element->SetVisual(&first);
        Frame(0.1);
        element->SetVisual(&second);
        for (double t = 0.15; t < c.heldUntil; t += 0.1) {
            Frame(t);
            EXPECT_EQ(first.GetReferenceCount(), 1) << t;
        }
        Frame(0.7);
        EXPECT_EQ(first.GetReferenceCount(), 0);
        EXPECT_EQ(second.GetReferenceCount(), 1);
        element->Stop();
        element->SetVisual(nullptr);
        EXPECT_EQ(first.stops.load(), 1);
    }
}

// A switch made while a frame ran for seconds (an effect holding the
// output): the outgoing picture stays for the frames after it, not only
// for half a second of graph time, which that one frame used up.
TEST_F(VisualReleaserTest, ASlowFrameDoesNotEndTheHoldOfTheOutgoingMovie)
{
    GatedPlayer first, second;
    second.frameless = true;
    element->SetVisual(&first);
    Frame(0.1);
    element->SetVisual(&second);
    for (const double t : {30.0, 30.03}) {
        Frame(t);
        EXPECT_EQ(first.GetReferenceCount(), 1) << t;
    }
    Frame(30.06);
    EXPECT_EQ(first.GetReferenceCount(), 0);
    element->Stop();
    element->SetVisual(nullptr);
}

} // namespace
