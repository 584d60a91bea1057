// The deck source element against a recording fake movie player: the free,
// jogged, synchronised and scratched transport, the play range, the texture
// fetch, a start that throws, and the engine's hold on the deck's visual.
#include "control/Channel.h"
#include "control/TempoService.h"
#include "core/files/Path.h"
#include "core/Variable.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/Graph.h"
#include "engine/graph/PVSourceElement.h"
#include "engine/Preferences.h"
#include "engine/VisualHolds.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "gpu/textures/Texture.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/RecordingMoviePlayer.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The trace tests build the lines they look for from this path, as "start " or "stop " followed by
// it, so MakeMovie's default and those checks have to stay on the same constant.
constexpr wchar_t kClip[] = L"/clips/loop.mov";

struct SourceElementTest : ::testing::Test {
    // Leftover singletons go first, so that the element and the control room meet fresh ones. The
    // speed control is set to 0.75, which free transport turns into speed 1. The element is
    // started without a visual, so a later SetVisual in a test acts on a running deck.
    void SetUp() override
    {
        DropSingletons();
        clock = std::make_unique<ScopedFakeSysTime>(1000);
        room = std::make_unique<ScopedControlRoom>();
        synchro = room->Map(L"SYNCHRO_A");
        room->CreateStandardVariables();
        Var("SPDA")->SetValue(0.75f);
        movie = MakeMovie(10);
        element = std::make_unique<PVSourceElement>(0);
        element->CreateGPUResources(nullptr);
        element->Start(0.0);
    }
    void TearDown() override
    {
        // The element goes before the movies because it may still have one of them as its visual,
        // and its deletion lets go of the hold on it. Clearing the movies first would leave it
        // with a dangling pointer.
        element.reset();
        movies.clear();
        room.reset();
        DropSingletons();
        clock.reset();
    }
    // Runs at both ends of a test, since SetSensitivities and SetBPM write to singletons and their
    // values would otherwise carry over into the next test.
    static void DropSingletons()
    {
        DeleteSingleton<TempoService>();
        DeleteSingleton<Preferences>();
        DeleteSingleton<GPUEnginePreferencesService>();
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<VisualHolds>();
    }
    // The array reference takes a literal of exactly four characters and its terminator, so an
    // identifier of another length does not compile.
    Variable* Var(const char (&id)[5]) const { return room->Find(id); }
    // The vector owns the player through a unique_ptr, so the returned pointer stays good while
    // further movies are added, until TearDown clears them.
    RecordingMoviePlayer* MakeMovie(double duration, const wchar_t* path = kClip)
    {
        movies.push_back(std::make_unique<RecordingMoviePlayer>(path, duration));
        movies.back()->SetPath(Path(path));
        return movies.back().get();
    }
    // One frame at graph time t, as the graph runs it.
    void Frame(double t)
    {
        element->ResetFrame();
        element->SetTime(t);
        element->Process();
        element->EndFrame();
    }
    // Frames every 20 ms from t, for a count of frames; the time after them.
    double Frames(double t, int count)
    {
        // Frames(1.0, 3) runs 1.00, 1.02 and 1.04 and returns 1.06. Passing the result to the next
        // call keeps graph time moving forward without a gap or a repeat.
        for (int i = 0; i < count; ++i, t += 0.02)
            Frame(t);
        return t;
    }
    // Adds to the control's present value instead of setting it, because the jog counts by its
    // movement between frames: the same value in two frames is no movement.
    void Nudge(const char (&id)[5], float by) const { Var(id)->SetValue(Var(id)->GetValue() + by); }
    // The whole data is read, changed and written back, so the other preferences keep their
    // values.
    static void SetSensitivities(std::int32_t scratch, std::int32_t slide)
    {
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.scratchSensitivity = scratch;
        data.slideSensitivity = slide;
        Preferences::GetInstance()->SetData(data);
    }
    GPU::Texture2D* Lent() { return element->GetOutput()->GetTexture(); }

    std::unique_ptr<ScopedFakeSysTime> clock;
    ScopedTrace<> trace;
    std::unique_ptr<ScopedControlRoom> room;
    // Belongs to the control room and is good only while that lives. At 1 the deck takes its speed
    // from the tempo; tests that leave it alone get the free speed.
    Channel* synchro = nullptr;
    std::vector<std::unique_ptr<RecordingMoviePlayer>> movies;
    // The ten second clip that most tests play; movies owns it. With this length a segment end of
    // 0.2 is second 2.
    RecordingMoviePlayer* movie = nullptr;
    std::unique_ptr<PVSourceElement> element;
};

TEST_F(SourceElementTest, FreeSpeedFollowsTheSpeedControl)
{
    struct Case {
        float value;
        float speed;
    };
    // The free speed is four times the distance of the control from 0.5: 0.75 gives 1 and 0.25
    // gives -1. Adding 0.125 later in the loop therefore adds 0.5, and from 1.0 it leads past the
    // control's top to 2.5, so the speed is not cut off at 2.
    for (const Case c : {Case{0.5f, 0.0f}, Case{0.75f, 1.0f}, Case{0.25f, -1.0f}, Case{1.0f, 2.0f}}) {
        SCOPED_TRACE(c.value);
        element->SetVisual(nullptr);
        Var("SPDA")->SetValue(c.value);
        element->SetVisual(movie);
        double t = Frames(1.0, 3);
        ASSERT_FALSE(movie->speeds.empty());
        EXPECT_FLOAT_EQ(movie->speeds.back(), c.speed);
        EXPECT_EQ(movie->GetPlayState(), PlayStatePlaying);
        // The speed is written again only when it changes.
        movie->ClearRecords();
        t = Frames(t, 3);
        EXPECT_TRUE(movie->speeds.empty());
        Var("SPDA")->SetValue(c.value + 0.125f);
        Frame(t);
        ASSERT_EQ(movie->speeds.size(), 1u);
        EXPECT_FLOAT_EQ(movie->speeds[0], c.speed + 0.5f);
    }
}

TEST_F(SourceElementTest, JogStepsBelowOneHundredthDoNotNudge)
{
    struct Case {
        float step;
        bool nudges;
    };
    double t = 1.0;
    // The values lie just on either side of 0.01 per frame, in both directions, so a threshold
    // that looked at the sign or summed the steps would show: twelve steps of 0.0099 come to more
    // than 0.1.
    for (const Case c : {Case{0.0099f, false}, Case{-0.0099f, false}, Case{0.011f, true}, Case{-0.011f, true}}) {
        SCOPED_TRACE(c.step);
        element->SetVisual(nullptr);
        element->SetVisual(movie);
        // These frames write the deck's ordinary speed. Clearing the records after them leaves
        // only what the jog causes.
        t = Frames(t, 2);
        movie->ClearRecords();
        // A quarter of a second: long enough for the nudge's refresh.
        for (int i = 0; i < 12; ++i, t += 0.02) {
            Nudge("JOGA", c.step);
            Frame(t);
        }
        EXPECT_EQ(!movie->speeds.empty(), c.nudges);
        if (c.nudges) {
            // The speed control still stands at 0.75, so the speed without a nudge is 1 and the
            // last one written lies above or below it by the jog's direction.
            EXPECT_EQ(movie->speeds.back() > 1.0f, c.step > 0) << "the nudge goes the jog's way";
        }
    }
}

TEST_F(SourceElementTest, SmallNudgeChangesWaitForATenthOfASecond)
{
    // A steady jog of 0.02 per frame makes a smoothed movement that never
    // moves 0.02 away from the nudge in use, so only the 0.1 s refresh
    // takes it. The deck is started at graph time 5 while the program clock
    // stands at 100: the refresh counts from graph time.
    SetSensitivities(0, 100);
    Frames(0.0, 1);
    (*clock)->Advance(100000);
    // The time is set before the visual so that the start falls at graph time 5.0. The program
    // clock has just jumped, so a refresh measured against it would come in another frame than the
    // one expected below.
    element->SetTime(5.0);
    element->SetVisual(movie);
    element->Process();
    movie->ClearRecords();
    // Frames every 30 ms; times made afresh so that no sum creeps past 0.1.
    std::vector<int> changes;
    // Frame 3 is at 5.09, still within 0.1 s of the start; frame 4, at 5.12, is the first beyond
    // it. Frame 6, at 5.18, is only 0.06 s after that refresh, so no second change comes in the
    // loop.
    for (int i = 1; i <= 6; ++i) {
        Nudge("JOGA", 0.02f);
        const std::size_t before = movie->speeds.size();
        Frame(5.0 + 0.03 * i);
        if (movie->speeds.size() != before)
            changes.push_back(i);
    }
    // The smoothing keeps 0.3 of the old movement and takes 0.7 of the new. With 0.02 each frame
    // it gives 0.014, 0.0182, 0.01946 and 0.019838, so the speed taken in frame 4 is 1 + 100 *
    // 0.019838, about 2.984.
    ASSERT_EQ(changes, std::vector<int>{4}) << "only the first frame more than 0.1 s after the start";
    // Speed 1 plus twice (SLIDESENSITIVITY 100) 50 times four frames' smoothed movement.
    EXPECT_NEAR(movie->speeds.back(), 1.0f + 2.0f * 50.0f * 0.02f * (1.0f - 0.3f * 0.3f * 0.3f * 0.3f), 1e-3);

    // A sudden big movement is taken at once.
    Nudge("JOGA", 0.2f);
    const std::size_t before = movie->speeds.size();
    // Only 0.07 s after the refresh at 5.12, so the time cannot explain a change. The smoothed
    // movement jumps to about 0.146, far more than 0.02 from the 0.0198 in use.
    Frame(5.19);
    EXPECT_EQ(movie->speeds.size(), before + 1);
}

TEST_F(SourceElementTest, SynchronisedSpeedFitsTheClipToQuarterBeats)
{
    struct Case {
        const char* what;
        double duration;
        float value;
        float speed;
    };
    // A quarter beat at 120 BPM lasts 0.125 s. Twenty of them are 2.5 s, and 2.6 s of clip fits
    // into that at speed 1.04, the factor found in the other results. J is 32 times the distance
    // of the value from 0.5, so 0.75 is J = 8 and 3.0 would be 80, which is held at 16. The 0.1 s
    // clip holds no whole quarter beat and takes the factor 1 instead, hence 0.25 where the long
    // clip has 0.26.
    const Case cases[] = {
        {"2.6 s at 120 BPM: 20.8 quarter beats, stretched to 20", 2.6, 0.5f, 0.26f},
        {"shorter than a quarter beat", 0.1, 0.5f, 0.25f},
        {"J = 7", 2.6, 0.5f + 7.0f / 32.0f, 2.08f},
        {"J = 8", 2.6, 0.75f, 1.04f},
        {"J = 16", 2.6, 1.0f, 1.04f * 256.0f},
        {"below 0.5 plays backward", 2.6, 0.25f, -1.04f},
        {"a value out of range picks no further than the table", 2.6, 3.0f, 1.04f * 256.0f},
        {"a value that is not a number counts as J = 0", 2.6, std::nanf(""), 0.26f},
    };
    TempoService::GetInstance()->SetBPM(120.0f);
    synchro->SetValue(1.0f, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each case, because the length belongs to the clip and because its speed
        // record then starts empty.
        RecordingMoviePlayer* clip = MakeMovie(c.duration);
        Var("SPDA")->SetValue(c.value);
        element->SetVisual(clip);
        Frames(1.0, 2);
        ASSERT_FALSE(clip->speeds.empty());
        EXPECT_NEAR(clip->speeds.back(), c.speed, 1e-4);
    }
}

TEST_F(SourceElementTest, ScratchingMovesThePausedPositionWithTheJog)
{
    struct Case {
        const char* what;
        double from;
        float jog;
        double to;
    };
    // One unit of jog is five seconds at scratch sensitivity 0. On the ten second clip 0.2 - 0.5 =
    // -0.3 becomes 9.7, and 9.8 + 0.5 = 10.3 becomes 0.3.
    const Case cases[] = {
        {"a tenth of the jog is half a second", 4.0, 0.1f, 4.5},
        {"back past the start wraps to the end", 0.2, -0.1f, 9.7},
        {"on past the end wraps to the start", 9.8, 0.1f, 0.3},
    };
    // The middle of the speed control is speed 0, which leaves the jog as the only thing to move
    // the position.
    Var("SPDA")->SetValue(0.5f);
    element->SetVisual(movie);
    double t = Frames(1.0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A frame with scratching off ends the previous case, so switching it on again is a new
        // beginning that picks up the position set in between.
        Var("SCHA")->SetValue(0.0f);
        t = Frames(t, 1);
        movie->SetPosition(c.from);
        movie->ClearRecords();
        Var("SCHA")->SetValue(1.0f);
        t = Frames(t, 1);
        EXPECT_EQ(movie->GetPlayState(), PlayStatePaused);
        EXPECT_DOUBLE_EQ(movie->GetCurrentTime(), c.from) << "scratching starts where the movie is";
        // The jog moves only after the first scratching frame has taken its starting point, so the
        // whole 0.1 counts from there.
        Nudge("JOGA", c.jog);
        t = Frames(t, 1);
        EXPECT_NEAR(movie->GetCurrentTime(), c.to, 1e-6);
        EXPECT_TRUE(movie->speeds.empty()) << "no speed while scratching";
    }
    Var("SCHA")->SetValue(0.0f);
    Frames(t, 1);
    // Letting go of the scratch returns the movie to playing even though the speed control stands
    // at 0.
    EXPECT_EQ(movie->GetPlayState(), PlayStatePlaying);
}

TEST_F(SourceElementTest, ScratchSensitivityScalesTheMove)
{
    // Sensitivity 100 doubles the move: a jog of 0.1 is one second instead of half a second, from
    // 2.0 to 3.0.
    SetSensitivities(100, 0);
    Var("SPDA")->SetValue(0.5f);
    element->SetVisual(movie);
    movie->SetPosition(2.0);
    Var("SCHA")->SetValue(1.0f);
    double t = Frames(1.0, 1);
    Nudge("JOGA", 0.1f);
    Frames(t, 1);
    EXPECT_NEAR(movie->GetCurrentTime(), 3.0, 1e-6);
}

TEST_F(SourceElementTest, ThePlayRangeFollowsTheSegmentEveryFrame)
{
    // The segment is given in fractions of the clip and the range in seconds, so 0.2 to 0.6 of ten
    // seconds is 2.0 to 6.0.
    struct Case {
        float start, end;
        double in, out;
    };
    // A start above the end is handed on as it is: the player skips between them.
    for (const Case c : {Case{0.2f, 0.6f, 2.0, 6.0}, Case{0.8f, 0.3f, 8.0, 3.0}}) {
        element->SetSegment(c.start, c.end);
        element->SetVisual(movie);
        // Wipes out whatever range the start may have set, so the expected one can only come from
        // the frame that follows.
        movie->SetRange(0, 10);
        Frame(1.0);
        EXPECT_NEAR(movie->GetIn(), c.in, 1e-5);
        EXPECT_NEAR(movie->GetOut(), c.out, 1e-5);
        element->SetVisual(nullptr);
    }
}

TEST_F(SourceElementTest, ATextureIsFetchedOnlyForANewFrameOrAfterAStart)
{
    // Made without a renderer, as the test only compares their addresses.
    GPU::Texture2D first(nullptr), second(nullptr);
    movie->texture = &first;
    element->SetVisual(movie);
    Frame(1.0);
    EXPECT_EQ(movie->fetches, 1) << "a start fetches without a new frame";
    EXPECT_EQ(Lent(), &first);

    // The player now has another texture but reports no new frame, so the deck must go on lending
    // the first one without asking.
    movie->texture = &second;
    Frames(1.02, 3);
    EXPECT_EQ(movie->fetches, 1);
    EXPECT_EQ(Lent(), &first) << "the earlier frame is lent again";

    movie->frameReady = true;
    Frame(1.1);
    EXPECT_EQ(movie->fetches, 2);
    EXPECT_EQ(Lent(), &second);

    element->Restart(1.12);
    Frame(1.12);
    EXPECT_EQ(movie->fetches, 3);
    // These counts cover the three fetches so far, and equal locks and unlocks show that no path
    // keeps the player locked.
    EXPECT_EQ(movie->fetchesUnlocked, 0) << "the frame is read under the player's frame lock";
    EXPECT_EQ(movie->locks, movie->unlocks);
    EXPECT_EQ(movie->steps.back(), 1.12) << "the clock is advanced with the frame time";
}

TEST_F(SourceElementTest, AStillIsOnlyTexturedAndTicked)
{
    FakeVisualSource still(VisualKindStill);
    element->SetVisual(&still);
    Frame(1.0);
    Frame(1.02);
    EXPECT_EQ(still.starts, 1);
    EXPECT_EQ(still.GetReferenceCount(), 1);
    EXPECT_EQ(still.advances, 2);
    EXPECT_DOUBLE_EQ(still.lastAdvance, 1.02);
    // The still lives on this function's stack while the element lasts until TearDown, so it has
    // to be taken off the deck here, besides showing that release and stop come once.
    element->SetVisual(nullptr);
    EXPECT_EQ(still.GetReferenceCount(), 0);
    EXPECT_EQ(still.stops, 1);
}

TEST_F(SourceElementTest, AStartThatThrowsLeavesTheDeckDark)
{
    GPU::Texture2D picture(nullptr);
    movie->texture = &picture;
    element->SetVisual(movie);
    // Puts a picture on the output first, so that the empty output after the failed start is a
    // change and not the state the deck began in.
    Frame(1.0);
    ASSERT_EQ(Lent(), &picture);

    RecordingMoviePlayer* broken = MakeMovie(5, L"/clips/broken.mov");
    broken->throwOnStart = true;
    element->SetVisual(broken);
    EXPECT_EQ(element->GetVisual(), nullptr);
    EXPECT_EQ(movie->GetReferenceCount(), 0) << "the previous visual was released";
    EXPECT_FALSE(VisualHolds::GetInstance()->IsHeld(broken));
    EXPECT_TRUE(trace->Has(L"Exception trying to start source /clips/broken.mov"));
    // The start line is traced only once the start has succeeded.
    EXPECT_FALSE(trace->Has(L"start /clips/broken.mov"));
    Frame(1.02);
    EXPECT_EQ(Lent(), nullptr);

    // The same on a re-trigger: the deck drops the visual and goes on.
    element->SetVisual(movie);
    element->Stop();
    // Set after SetVisual has already started the movie well, so the exception hits the second
    // start. That Start still returns true: a failing visual does not count as a failing element.
    movie->throwOnStart = true;
    EXPECT_TRUE(element->Start(1.04));
    EXPECT_EQ(element->GetVisual(), nullptr);
    EXPECT_FALSE(VisualHolds::GetInstance()->IsHeld(movie));
}

TEST_F(SourceElementTest, AClockStepThatThrowsOnlySkipsTheStep)
{
    GPU::Texture2D picture(nullptr);
    movie->texture = &picture;
    element->SetVisual(movie);
    // Unlike a throwing start, a throwing step costs neither the visual nor its picture: the frame
    // is lent as usual.
    movie->throwOnAdvance = true;
    Frame(1.0);
    EXPECT_TRUE(trace->HasPrefix(L"Exception triggering source "));
    EXPECT_EQ(Lent(), &picture);
    EXPECT_EQ(element->GetVisual(), movie);
}

TEST_F(SourceElementTest, TheDeckHoldsItsVisualWhileItIsCurrent)
{
    VisualHolds* holds = VisualHolds::GetInstance();
    RecordingMoviePlayer* other = MakeMovie(4);

    element->SetVisual(movie);
    EXPECT_TRUE(holds->IsHeld(movie));
    EXPECT_EQ(movie->GetReferenceCount(), 1);
    EXPECT_TRUE(trace->Has(std::wstring(L"start ") + kClip));

    element->Restart(1.0);
    EXPECT_TRUE(holds->IsHeld(movie)) << "a re-trigger keeps the hold";
    EXPECT_EQ(movie->GetReferenceCount(), 1) << "and acquires once";

    element->SetVisual(other);
    EXPECT_FALSE(holds->IsHeld(movie)) << "replaced";
    EXPECT_EQ(movie->GetReferenceCount(), 0);
    EXPECT_TRUE(trace->Has(std::wstring(L"stop ") + kClip));
    EXPECT_TRUE(holds->IsHeld(other));

    // A second deck on the same visual holds it too.
    auto deckB = std::make_unique<PVSourceElement>(1);
    deckB->CreateGPUResources(nullptr);
    deckB->Start(0.0);
    // Both decks now have the same visual. When the first lets go, the reference count falls to 1
    // and the hold stays, so holds are kept per deck.
    deckB->SetVisual(other);
    element->SetVisual(nullptr);
    EXPECT_TRUE(holds->IsHeld(other)) << "deck B still plays it";
    EXPECT_EQ(other->GetReferenceCount(), 1);
    deckB.reset();
    EXPECT_FALSE(holds->IsHeld(other)) << "deleting the element lets go";

    // The engine's stop releases; the next GPU set-up forgets without releasing.
    element->SetVisual(movie);
    // Reference and hold are separate: stopping gives back the reference, while the hold and the
    // visual stay for a later start.
    element->Stop();
    EXPECT_EQ(movie->GetReferenceCount(), 0);
    EXPECT_TRUE(holds->IsHeld(movie)) << "a stopped deck keeps its visual";
    // Clears the visual and its hold without giving back a reference, so Stop has to come first,
    // as it does here; otherwise the count would stay at 1.
    element->CreateGPUResources(nullptr);
    EXPECT_FALSE(holds->IsHeld(movie));
    EXPECT_EQ(element->GetVisual(), nullptr);
}

TEST_F(SourceElementTest, InAGraphTheDeckRunsOnGraphTimeAndTheEngineStopReleases)
{
    GPU::Texture2D picture(nullptr);
    movie->texture = &picture;
    // Declared before the graph so that it outlives the elements that were given it.
    std::vector<std::string> log;
    Graph graph;
    auto* deck = new PVSourceElement(0);
    auto* preview = new FakeGraphElement("preview", log, 1);
    preview->output = true;
    graph.Append(deck);
    graph.Append(preview);
    ASSERT_TRUE(Pin::Connect(preview->Input(0), deck->GetOutput()));

    (*clock)->Advance(7000);
    ASSERT_TRUE(graph.CreateGPUResources(nullptr));
    ASSERT_TRUE(graph.Start());
    (*clock)->Advance(40);
    // The graph started at 7 s on the program clock, which has moved 40 ms since, so the frame
    // below runs at graph time 0.04.
    deck->SetVisual(movie);
    graph.Run();
    EXPECT_EQ(preview->seen, std::vector<GPU::Texture2D*>{&picture});
    ASSERT_FALSE(movie->steps.empty());
    EXPECT_NEAR(movie->steps.back(), 0.04, 1e-9) << "graph time, not the program clock's 7.04";

    graph.Stop();
    EXPECT_EQ(movie->GetReferenceCount(), 0);
    EXPECT_TRUE(VisualHolds::GetInstance()->IsHeld(movie));
    graph.ReleaseGPUResources();
    ASSERT_TRUE(graph.CreateGPUResources(nullptr));
    EXPECT_FALSE(VisualHolds::GetInstance()->IsHeld(movie)) << "a new engine start begins without the visual";
    ASSERT_TRUE(graph.Start());
    graph.Run();
    // The output is empty after the restart because the new set-up dropped the visual, even though
    // the movie still has its picture.
    EXPECT_EQ(preview->seen, std::vector<GPU::Texture2D*>{nullptr});
}

} // namespace
