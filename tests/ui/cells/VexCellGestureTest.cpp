// The cells' mouse and controller gestures with a fake timer and pointer:
// what reaches the engine (the deck's cell), the current cell, the menu and
// the drag, and what a drag from a cell carries.
#include "tests/ui/PVApplicationFixture.h"

#include "ui/cells/VexCellGesture.h"
#include "ui/VexDragObject.h"

#include <gtest/gtest.h>

namespace {

// Drives VexCellGesture by hand and checks which cell plays, which one is current, and whether a
// drag or the menu is asked for. The fake timers record what was started but never fire, so a test
// makes a press short or held by calling PressTimer or MenuTimer itself before the release, or
// leaving it out. The fake host takes the place of the cell and logs the drags and menus requested
// of it. The fixture rebuilds the gesture singleton for each test and gives it the timers and a
// pointer position the test can move. The last test calls ChooseCellDrag directly, without any
// mouse steps.
class FakeTimers : public VexCellTimers {
public:
    void Start(Which which, VexCellGestureHost& host, int milliseconds) override
    {
        // The enumerator is used as the array index, so the timers must number 0 and 1; an entry
        // of 0 means stopped.
        running[which] = milliseconds;
        owner = &host;
    }
    void Stop(Which which) override { running[which] = 0; }
    int running[2] = {0, 0};
    VexCellGestureHost* owner = nullptr;
};

// Deck 0 and a null cell are the defaults; the fixture's SetUp fills in the cell. Drags are kept
// as their press points, so a test can check both how many there were and where they began.
class FakeCellHost : public VexCellGestureHost {
public:
    std::int32_t GetDeck() const override { return deck; }
    Pavo::Cell* GetCell() const override { return cell; }
    void StartDrag(const wxPoint& pressPoint) override { drags.push_back(pressPoint); }
    void ShowMenu() override { ++menus; }

    std::int32_t deck = 0;
    Pavo::Cell* cell = nullptr;
    std::vector<wxPoint> drags;
    int menus = 0;
};

struct CellGesture : PVApplicationFixture {
    void SetUp() override
    {
        PVApplicationFixture::SetUp();
        // Dropped before GetInstance so that no half-finished press from earlier use of the
        // singleton carries over into this test.
        DeleteSingleton<VexCellGesture>();
        gesture = VexCellGesture::GetInstance();
        gesture->SetTimers(&timers);
        // The lambda reads the fixture's member at each call, so assigning pointer is enough to
        // move the mouse.
        gesture->SetPointer([this] { return pointer; });
        host.cell = ShownCell(0, 0);
        ASSERT_TRUE(app->SetCellVisual(host.cell, Picture("a.jpg").c_str()));
    }
    void TearDown() override
    {
        // The gesture was given the address of timers and a lambda holding this, so it has to go
        // before the fixture does.
        DeleteSingleton<VexCellGesture>();
        PVApplicationFixture::TearDown();
    }
    // Maps the latch of deck 0, the deck the host reports. A test that never calls this runs
    // without a latch channel, which counts as off.
    void Latch(float value) { room->Map(L"LATCH_A", value); }
    // A left press at (100, 100), the pointer moved by (dx, dy) when the timer fires.
    void HoldLeft(int dx, int dy)
    {
        pointer = {100, 100};
        gesture->LeftDown(host);
        // The position must change between the two calls: the press point is taken at LeftDown,
        // and the distance is judged when the timer fires. The button is still down on return, so
        // the caller ends the press with LeftUp.
        pointer = {100 + dx, 100 + dy};
        gesture->PressTimer(host);
    }

    FakeTimers timers;
    FakeCellHost host;
    wxPoint pointer{100, 100};
    VexCellGesture* gesture = nullptr;
};

} // namespace

TEST_F(CellGesture, AShortClickTriggersOnlyWithTheLatchOn)
{
    Latch(1.0f);
    gesture->LeftDown(host);
    EXPECT_EQ(timers.running[VexCellTimers::kPress], 200);
    gesture->LeftUp(host);
    EXPECT_EQ(timers.running[VexCellTimers::kPress], 0);
    EXPECT_EQ(engine->GetDeckCell(0), host.cell);
    EXPECT_EQ(app->GetCurrentCell(), host.cell);

    // The timer firing late after the release does nothing more.
    engine->StopDeck(0);
    gesture->PressTimer(host);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
}

TEST_F(CellGesture, AShortClickWithTheLatchOffStopsOnlyAPlayingCell)
{
    // A latch at 0 and no latch channel at all must behave alike.
    for (const bool withChannel : {true, false}) {
        SCOPED_TRACE(withChannel ? "latch at 0" : "no latch channel");
        if (withChannel)
            Latch(0.0f);
        engine->StopDeck(0);
        gesture->LeftDown(host);
        gesture->LeftUp(host);
        EXPECT_EQ(engine->GetDeckCell(0), nullptr);
        // A short click on a stopped cell does not even select it. The second round checks this
        // again after the first has played and stopped the cell.
        EXPECT_EQ(app->GetCurrentCell(), nullptr);

        app->TriggerCell(0, host.cell);
        gesture->LeftDown(host);
        gesture->LeftUp(host);
        EXPECT_EQ(engine->GetDeckCell(0), nullptr);
        // The reset destroys the old room before the new one is built; a plain assignment would
        // build the new one while the old still lived. The new room starts without the latch
        // mapping.
        room.reset();
        room = std::make_unique<ScopedControlRoom>();
    }
}

TEST_F(CellGesture, AHeldPressPlaysWhileHeldWithTheLatchOff)
{
    // No latch is mapped here, so the timer starts the cell and the release stops it.
    HoldLeft(0, 0);
    EXPECT_EQ(engine->GetDeckCell(0), host.cell);
    EXPECT_EQ(app->GetCurrentCell(), host.cell);
    gesture->LeftUp(host);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
}

TEST_F(CellGesture, MovingMoreThanThreePixelsDecidesADragThatStartsAtTheNextMotion)
{
    struct Move {
        int dx, dy;
        bool drags;
    };
    // The distance is measured in a straight line: (2,2) squares to 8 and (3,0) to 9, neither
    // above 3 * 3, while (3,1) gives 10 and drags. Adding dx and dy would wrongly put (2,2) and
    // (3,1) on the same side.
    for (const Move move : {Move{3, 0, false}, Move{2, 2, false}, Move{4, 0, true}, Move{3, 1, true}, Move{0, -4, true}}) {
        SCOPED_TRACE(testing::Message() << move.dx << "," << move.dy);
        engine->StopDeck(0);
        host.drags.clear();
        HoldLeft(move.dx, move.dy);
        // The timer either plays the cell or decides on a drag, not both.
        EXPECT_EQ(engine->GetDeckCell(0) == host.cell, !move.drags);
        EXPECT_TRUE(host.drags.empty());
        gesture->Motion(host, false);
        EXPECT_TRUE(host.drags.empty()) << "a motion without the button starts nothing";
        gesture->Motion(host, true);
        ASSERT_EQ(host.drags.size(), move.drags ? 1u : 0u);
        if (move.drags) {
            EXPECT_EQ(host.drags[0], wxPoint(100, 100)) << "the drag starts from the press point";
        }
        gesture->Motion(host, true);
        EXPECT_EQ(host.drags.size(), move.drags ? 1u : 0u) << "one drag per press";
        gesture->LeftUp(host);
    }
}

TEST_F(CellGesture, AReleaseBeforeAnyMotionDropsTheDecidedDrag)
{
    // With the latch on, a release taken for a short click would play the cell, so the null deck
    // check at the end means something.
    Latch(1.0f);
    HoldLeft(10, 0);
    EXPECT_TRUE(gesture->IsDragPending());
    gesture->LeftUp(host);
    gesture->Motion(host, true);
    EXPECT_TRUE(host.drags.empty());
    EXPECT_EQ(engine->GetDeckCell(0), nullptr) << "the timer consumed the press: the release does not trigger";
}

TEST_F(CellGesture, AShortRightClickSelectsAndAHeldOneShowsTheMenu)
{
    gesture->RightDown(host);
    EXPECT_EQ(timers.running[VexCellTimers::kMenu], 120);
    gesture->RightUp(host);
    EXPECT_EQ(app->GetCurrentCell(), host.cell);
    // A menu timer that fires after the release must find no press to act on.
    gesture->MenuTimer(host);
    EXPECT_EQ(host.menus, 0);

    // Cleared because the short click above already selected the cell, which would hide whether
    // the held press selects it too.
    app->SetCurrentCell(nullptr);
    gesture->RightDown(host);
    gesture->MenuTimer(host);
    EXPECT_EQ(host.menus, 1);
    EXPECT_EQ(app->GetCurrentCell(), host.cell);
    gesture->RightUp(host);
    EXPECT_EQ(host.menus, 1);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr) << "the right button never plays";
}

TEST_F(CellGesture, TheControllerButtonPlaysAndItsReleaseFollowsTheLatch)
{
    Channel* latch = room->Map(L"LATCH_A", 1.0f);
    gesture->ChannelChanged(host, 1.0f);
    EXPECT_EQ(engine->GetDeckCell(0), host.cell);
    gesture->ChannelChanged(host, 0.0f);
    EXPECT_EQ(engine->GetDeckCell(0), host.cell);
    latch->SetValue(0.0f, false);
    // The latch is read at the release itself: the same 0.0 that left the cell playing now stops
    // it.
    gesture->ChannelChanged(host, 0.0f);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);
}

TEST_F(CellGesture, ADragTakesTheEffectInItsCornerElseTheVisualsPath)
{
    const wxSize size(60, 45);
    const std::wstring path = host.cell->GetVisual()->GetPath().GetFullPath();
    struct Press {
        wxPoint at;
        bool effect;
    };
    app->SetCellEffect(host.cell, L"Wobble");
    // The effect corner is the bottom right 17 by 17 pixels: 60 - 17 = 43 and 45 - 17 = 28, up to
    // (59, 44). Both coordinates must lie inside, so (42, 28) and (43, 27) carry the visual.
    for (const Press press : {Press{{43, 28}, true}, Press{{59, 44}, true}, Press{{42, 28}, false},
                              Press{{43, 27}, false}, Press{{5, 5}, false}}) {
        SCOPED_TRACE(testing::Message() << press.at.x << "," << press.at.y);
        const auto drag = ChooseCellDrag(host.cell, press.at, size);
        ASSERT_TRUE(drag);
        EXPECT_EQ(drag->kind, press.effect ? kVexDataEffect : kVexDataVisual);
        EXPECT_EQ(drag->text, press.effect ? std::wstring(L"Wobble") : path);
    }
    // Without an effect the corner falls back to the visual; once the visual is gone as well there
    // is nothing to drag, and a null cell gives the same empty result.
    app->SetCellEffect(host.cell, nullptr);
    const auto corner = ChooseCellDrag(host.cell, {50, 40}, size);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->kind, kVexDataVisual);
    EXPECT_EQ(corner->text, path);
    app->SetCellVisual(host.cell, nullptr);
    EXPECT_FALSE(ChooseCellDrag(host.cell, {50, 40}, size));
    EXPECT_FALSE(ChooseCellDrag(nullptr, {50, 40}, size));
}
