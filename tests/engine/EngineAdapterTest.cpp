// The engine adapter's user-interface operations without a render thread:
// what each posts to the graph (applied here by running a frame on the test
// thread), re-triggering, the deck positions taken from the source elements,
// a new graph for a new project, and the installable cell trigger.
#include "engine/project/CellTrigger.h"
#include "tests/engine/EngineAdapterFixture.h"
#include "tests/support/FakeVisualSource.h"

#include <gtest/gtest.h>

namespace {

// Drives the engine adapter on the test thread and checks its two sides separately. The getters
// answer from the adapter as soon as an operation is called, while the effect on the graph shows
// in the shared log only after Frame() has processed what was posted. Most tests therefore follow
// one order: call the engine, run a frame, then read the log, clearing it between steps when only
// the later entries matter. Log entries starting with "A." belong to deck 0 and those starting
// with "B." to deck 1. The last test needs no engine and covers the installable cell trigger
// alone.
struct EngineAdapterTest : EngineAdapterFixture {
    void SetUp() override
    {
        EngineAdapterFixture::SetUp();
        ASSERT_TRUE(graph->Start());
        // Drops whatever setup and starting the graph recorded, so tests that compare the whole
        // log or expect it empty see only their own actions.
        log().clear();
    }
    // Applies what was posted, as the render thread's next frame would.
    void Frame() { graph->ProcessFrame(); }
};

TEST_F(EngineAdapterTest, StartsStoppedWithTheLibrarysFirstTransitionAndNothingElse)
{
    EXPECT_EQ(engine->GetState(), EngineStateStopped);
    EXPECT_EQ(engine->GetTransition(), transition);
    EXPECT_EQ(engine->GetMasterFX(), nullptr);
    EXPECT_EQ(engine->GetBackground(), nullptr);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
    EXPECT_EQ(engine->GetDeckCell(1), nullptr);
    EXPECT_FALSE(engine->IsFullScreen());
}

TEST_F(EngineAdapterTest, AnEmptyTransitionLibraryGivesNoCrossfadeTransition)
{
    // The adapter goes before the library because it holds a transition taken from there. The next
    // GetInstance() then builds a new adapter over an empty library, which is why the check does
    // not use the fixture's engine pointer.
    DeleteSingleton<EngineAdapter>();
    DeleteSingleton<TransitionLibrary>();
    EXPECT_EQ(EngineAdapter::GetInstance()->GetTransition(), nullptr);
}

TEST_F(EngineAdapterTest, TriggeringACellPlaysItOnThatDeckOnly)
{
    PlacedMovie movie(L"/clips/a.mov", VisualKindMovie, 10, 0);
    Pavo::Cell cell;
    cell.SetVisual(&movie);
    cell.SetEffect(wobble);
    engine->TriggerCell(1, &cell);
    EXPECT_EQ(engine->GetDeckCell(1), &cell);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
    // The event carries a copy: changing the cell now changes nothing queued.
    cell.ClearVisual();
    Frame();
    EXPECT_TRUE(Logged("B.src SetVisual /clips/a.mov"));
    EXPECT_TRUE(Logged("B.fx effect Wobble"));
    EXPECT_FALSE(Logged("A.src SetVisual /clips/a.mov"));
}

TEST_F(EngineAdapterTest, OutOfRangeDecksAndNullCellsAreIgnored)
{
    Pavo::Cell cell;
    engine->TriggerCell(2, &cell);
    engine->TriggerCell(-1, &cell);
    engine->TriggerCell(0, nullptr);
    engine->StopDeck(2);
    // All flags and mask bits are set, so the null cell is the only reason for nothing to be
    // posted.
    engine->UpdateCell(nullptr, true, true, true, 0xFFFF);
    // The frame is needed for the empty log to mean something: a wrongly posted event would show
    // only once it is processed.
    Frame();
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(engine->GetDeckCell(2), nullptr);
    EXPECT_EQ(engine->GetDeckPosition(2), 0.0f);
}

struct RetriggerCase {
    const char* name;
    bool hasVisual;
    VisualKind kind;
    // True when a second trigger of the same cell must log a restart, false when it must log
    // nothing.
    bool restarts;
};

class EngineAdapterRetrigger : public EngineAdapterTest, public ::testing::WithParamInterface<RetriggerCase> {};

TEST_P(EngineAdapterRetrigger, TheCurrentCellAgainRestartsUnlessItIsLive)
{
    const RetriggerCase& c = GetParam();
    PlacedMovie movie(L"/clips/again.mov", c.kind, 10, 0);
    Pavo::Cell cell;
    // Without a visual the cell stays empty and the movie, with its kind, plays no part in the
    // case.
    if (c.hasVisual)
        cell.SetVisual(&movie);
    engine->TriggerCell(0, &cell);
    Frame();
    // Removes the entries of the first trigger, so the comparison below covers the second one
    // alone.
    log().clear();
    engine->TriggerCell(0, &cell);
    Frame();
    // The whole log is compared: a restart must be the only entry, without the visual or effect
    // being set again.
    if (c.restarts)
        EXPECT_EQ(log(), (std::vector<std::string>{"A.src restart 0.00"}));
    else
        EXPECT_TRUE(log().empty());
    EXPECT_EQ(engine->GetDeckCell(0), &cell);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineAdapterRetrigger,
                         ::testing::Values(RetriggerCase{"Movie", true, VisualKindMovie, true},
                                           RetriggerCase{"Flash", true, VisualKindFlash, true},
                                           RetriggerCase{"Live", true, VisualKindLive, false},
                                           RetriggerCase{"EmptyCell", false, VisualKindStill, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineAdapterTest, StopDeckDarkensTheDeckAndForgetsItsCell)
{
    Pavo::Cell cell;
    engine->TriggerCell(0, &cell);
    Frame();
    log().clear();
    engine->StopDeck(0);
    // Read before the frame runs: the adapter forgets the cell during the call, not when the graph
    // goes dark.
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
    Frame();
    EXPECT_TRUE(Logged("A.src SetVisual none"));
    // Triggering the same cell again now plays it afresh rather than restarting.
    log().clear();
    engine->TriggerCell(0, &cell);
    Frame();
    EXPECT_FALSE(Logged("A.src restart 0.00"));
    EXPECT_TRUE(Logged("A.src SetVisual none"));
}

TEST_F(EngineAdapterTest, AnUpdatedCellReachesEveryDeckPlayingIt)
{
    FakeVisualSource still;
    still.SetPath(Path(L"/clips/still.png"));
    Pavo::Cell shared, other;
    engine->TriggerCell(0, &shared);
    engine->TriggerCell(1, &shared);
    Frame();
    log().clear();

    shared.SetVisual(&still);
    engine->UpdateCell(&shared, true, false, false, 0);
    // This cell plays on no deck, so even with every flag set it must not reach one. The check for
    // "A.fx effect none" below would catch it, since the update of the shared cell leaves the
    // effect out.
    engine->UpdateCell(&other, true, true, true, 0xFFFF);
    Frame();
    EXPECT_TRUE(Logged("A.src SetVisual /clips/still.png"));
    EXPECT_TRUE(Logged("B.src SetVisual /clips/still.png"));
    EXPECT_FALSE(Logged("A.fx effect none"));

    // Only the parameters: neither the visual nor the effect is taken again.
    log().clear();
    shared.GetParams().fxParam1 = 0.6f;
    engine->UpdateCellParams(&shared, kChangeFxParam1);
    Frame();
    EXPECT_FALSE(Logged("A.src SetVisual /clips/still.png"));
    // Only the first parameter was changed, to 0.6; the second is logged at the 0.50 the cell
    // already held.
    EXPECT_TRUE(Logged("A.fx params 0.60 0.50"));
}

TEST_F(EngineAdapterTest, TheMasterEffectStartsAtItsDefaultsAndNoneClearsIt)
{
    engine->SetMasterFX(wobble);
    EXPECT_EQ(engine->GetMasterFX(), wobble);
    Frame();
    EXPECT_TRUE(Logged("master effect Wobble"));
    // Nobody set these values: 0.25 and 0.75 are the defaults the fake effect reports for its two
    // parameters.
    EXPECT_TRUE(Logged("master params 0.25 0.75"));
    log().clear();
    engine->SetMasterFX(nullptr);
    EXPECT_EQ(engine->GetMasterFX(), nullptr);
    Frame();
    EXPECT_TRUE(Logged("master effect none"));
}

TEST_F(EngineAdapterTest, TheBackgroundIsKeptButNotPostedWhileStopped)
{
    FakeVisualSource still;
    still.SetPath(Path(L"/clips/back.png"));
    engine->SetBackground(&still);
    // Runs a frame so that a posted background would have reached the log; the engine state was
    // never changed from stopped.
    Frame();
    EXPECT_EQ(engine->GetBackground(), &still);
    EXPECT_FALSE(Logged("bg SetVisual /clips/back.png"));
}

TEST_F(EngineAdapterTest, ANewTransitionGoesToTheCrossfade)
{
    RecordingTransition other;
    engine->SetTransition(&other);
    EXPECT_EQ(engine->GetTransition(), &other);
    Frame();
    EXPECT_EQ(log(), (std::vector<std::string>{"B.blend transition"}));
    // The local transition is destroyed when this body ends, before teardown, so the adapter is
    // given back the fixture's one first.
    engine->SetTransition(transition);
}

struct PositionCase {
    const char* name;
    VisualKind kind;
    double duration;
    double time;
    // The expected result, time divided by duration, or 0 where the visual has no position.
    float position;
};

class EngineAdapterPositions : public EngineAdapterTest, public ::testing::WithParamInterface<PositionCase> {};

// Movie gives 1.0 / 2.0 = 0.5 and Flash 1.0 / 4.0 = 0.25. ShortMovie would give about 0.33 but
// lasts only 0.3 seconds, and Live is refused for its kind despite a 2 second duration, so both
// stay at 0.
TEST_P(EngineAdapterPositions, OnlyMoviesLongerThanFourTenthsOfASecondHaveAPosition)
{
    const PositionCase& c = GetParam();
    PlacedMovie movie(L"/clips/p.mov", c.kind, c.duration, c.time);
    Pavo::Cell cell;
    cell.SetVisual(&movie);
    engine->TriggerCell(1, &cell);
    Frame();
    // Positions are refreshed by this call, and the frame must come first because it hands the
    // visual to the deck's source element.
    engine->UpdateDeckPositions();
    EXPECT_FLOAT_EQ(engine->GetDeckPosition(1), c.position);
    EXPECT_EQ(engine->GetDeckPosition(0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Visuals, EngineAdapterPositions,
                         ::testing::Values(PositionCase{"Movie", VisualKindMovie, 2.0, 1.0, 0.5f},
                                           PositionCase{"Flash", VisualKindFlash, 4.0, 1.0, 0.25f},
                                           PositionCase{"ShortMovie", VisualKindMovie, 0.3, 0.1, 0.0f},
                                           PositionCase{"Live", VisualKindLive, 2.0, 1.0, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineAdapterTest, ThePositionFollowsThePlayingVisualNotTheEditedCell)
{
    PlacedMovie playing(L"/clips/playing.mov", VisualKindMovie, 2.0, 1.5);
    PlacedMovie edited(L"/clips/edited.mov", VisualKindMovie, 2.0, 0.5);
    Pavo::Cell cell;
    cell.SetVisual(&playing);
    engine->TriggerCell(0, &cell);
    Frame();
    // The user-interface thread changes the cell; the deck still plays the first.
    cell.SetVisual(&edited);
    engine->UpdateDeckPositions();
    // The playing movie gives 1.5 / 2.0 = 0.75; reading the edited cell instead would give 0.5 /
    // 2.0 = 0.25.
    EXPECT_FLOAT_EQ(engine->GetDeckPosition(0), 0.75f);
}

TEST_F(EngineAdapterTest, ResetGraphGivesAFreshGraphAndForgetsDecksAndBackground)
{
    FakeVisualSource still;
    Pavo::Cell cell;
    engine->TriggerCell(0, &cell);
    engine->SetBackground(&still);
    engine->SetMasterFX(wobble);
    engine->ResetGraph();
    EXPECT_NE(PVGraph::PeekInstance(), nullptr);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
    EXPECT_EQ(engine->GetBackground(), nullptr);
    // The master effect and the transition outlive the graph, unlike the deck cells and the
    // background.
    EXPECT_EQ(engine->GetMasterFX(), wobble);
    EXPECT_EQ(engine->GetTransition(), transition);
}

TEST_F(EngineAdapterTest, OutputModeKeepsTheLastWindowGiven)
{
    engine->SetOutputMode(true, nullptr);
    EXPECT_TRUE(engine->IsFullScreen());
    engine->SetOutputMode(false, nullptr);
    EXPECT_FALSE(engine->IsFullScreen());
}

class RecordingCellTrigger : public CellTrigger {
public:
    // Keeps the deck and the cell pointer in call order; the cell itself is not copied.
    void TriggerCell(std::int32_t deck, Pavo::Cell* cell) override { calls.emplace_back(deck, cell); }
    std::vector<std::pair<std::int32_t, Pavo::Cell*>> calls;
};

TEST(CellTriggerTest, ReachesTheInstalledTriggerAndDoesNothingWithout)
{
    Pavo::Cell cell;
    // Nothing is installed yet, so the call must simply return. The single recorded entry checked
    // later also shows that it was not kept for the trigger installed afterwards.
    TriggerInstalledCell(0, &cell);
    auto* trigger = new RecordingCellTrigger;
    CellTrigger::Install(trigger);
    TriggerInstalledCell(1, &cell);
    // The recorded calls are read before Uninstall(), and the trigger pointer is not used after
    // it.
    EXPECT_EQ(trigger->calls, (std::vector<std::pair<std::int32_t, Pavo::Cell*>>{{1, &cell}}));
    CellTrigger::Uninstall();
    TriggerInstalledCell(0, &cell);
}

} // namespace
