// Automation on scripted beats and scripted draws: which deck jumps on which
// beat, which cells it may jump to, and a load that holds everything still.
#include "EngineFixture.h"

#include "control/TempoService.h"
#include "core/Rand15.h"
#include "engine/project/Automation.h"
#include "engine/project/CellTrigger.h"
#include "engine/EngineAdapter.h"
#include "engine/project/LoadProjectCommand.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/VisualHolds.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/GatedProjectLoad.h"
#include "tests/support/ScopedControlRoom.h"
#include "tests/support/ScriptedTempoSource.h"

#include <tuple>
#include <vector>

namespace {

// Stands in for the application's trigger: notes each call and makes the
// deck play the cell, as the application does.
class RecordingCellTrigger : public CellTrigger {
public:
    explicit RecordingCellTrigger(std::vector<std::pair<int, Pavo::Cell*>>& calls) : m_calls(calls) {}
    void TriggerCell(std::int32_t deck, Pavo::Cell* cell) override
    {
        m_calls.emplace_back(deck, cell);
        EngineAdapter::GetInstance()->TriggerCell(deck, cell);
    }

private:
    std::vector<std::pair<int, Pavo::Cell*>>& m_calls;
};

struct AutomationTest : EngineFixture {
    void SetUp() override
    {
        EngineFixture::SetUp();
        DropEngine();
        room.CreateStandardVariables();
        CellTrigger::Install(new RecordingCellTrigger(triggers));
        ScriptRand15({});
    }
    void TearDown() override
    {
        CellTrigger::Uninstall();
        ScriptRand15({});
        DropEngine();
        EngineFixture::TearDown();
    }
    static void DropEngine()
    {
        DeleteSingleton<Automation>();
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<PVGraph>();
        DeleteSingleton<VisualHolds>();
        DeleteSingleton<TempoService>();
    }
    // Puts a visual into each listed cell of the bank.
    void Fill(Bank* bank, std::initializer_list<int> cells)
    {
        for (int i : cells)
            bank->GetCell(i)->SetVisual(&visual);
    }
    static Automation* Auto() { return Automation::GetInstance(); }
    static Pavo::Cell* DeckCell(int deck) { return EngineAdapter::GetInstance()->GetDeckCell(deck); }

    ScopedControlRoom room;
    FakeVisualSource visual;
    std::vector<std::pair<int, Pavo::Cell*>> triggers;
};

TEST_F(AutomationTest, DecksTakeTurnsEveryFourBeats)
{
    using Calls = std::vector<std::pair<int, Pavo::Cell*>>;
    Bank* bankA = BankAt(0);
    Bank* bankB = BankAt(1);
    ASSERT_EQ(Project::GetInstance()->GetDeckBank(0).Get(), bankA);
    ASSERT_EQ(Project::GetInstance()->GetDeckBank(1).Get(), bankB);
    const struct {
        const char* what;
        bool mapA, mapB;
        float a, b;
        Calls calls;
    } cases[] = {
        // Deck A's first draw (0) hits its own cell and is drawn again
        // (32767: the last of three); deck B takes 16384, the first of two.
        {"both on", true, true, 1.0f, 1.0f, {{0, bankA->GetCell(7)}, {1, bankB->GetCell(2)}}},
        // Deck B alone still waits for beat 8, and draws 0: its first cell.
        {"B only", true, true, 0.0f, 0.6f, {{1, bankB->GetCell(2)}}},
        {"A only", true, true, 0.6f, 0.5f, {{0, bankA->GetCell(7)}}},
        {"not mapped", false, false, 1.0f, 1.0f, {}},
    };
    Fill(bankA, {1, 4, 7});
    Fill(bankB, {2, 5});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteSingleton<Automation>();
        room.room->ClearMappings();
        room.channels.clear();
        if (c.mapA)
            room.Map(L"AUTOMATION_A", c.a);
        if (c.mapB)
            room.Map(L"AUTOMATION_B", c.b);
        EngineAdapter::GetInstance()->TriggerCell(0, bankA->GetCell(1));
        EngineAdapter::GetInstance()->StopDeck(1);
        triggers.clear();
        ScriptRand15(c.a > 0.5f ? std::vector<int>{0, 32767, 16384} : std::vector<int>{0});

        // Beats 1 to 8 over ten ticks; beat 4 is tick 5, beat 8 tick 9.
        ScriptedTempoSource beats({true, false, true, true, false, true, true, true, true, true});
        std::vector<std::size_t> switchedAt;
        for (std::size_t tick = 0; tick < 10; ++tick) {
            const std::size_t before = triggers.size();
            Auto()->Tick();
            if (triggers.size() != before)
                switchedAt.push_back(tick);
        }
        EXPECT_EQ(triggers, c.calls);
        if (c.calls.size() == 2) {
            EXPECT_EQ(switchedAt, (std::vector<std::size_t>{5, 9}));
        }
        if (!c.calls.empty()) {
            EXPECT_EQ(DeckCell(c.calls.back().first), c.calls.back().second);
        }
        EXPECT_EQ(Auto()->GetCountdown(), 4);
        EXPECT_TRUE(Auto()->IsDeckATurn()) << "the turn passed twice";
    }
}

TEST_F(AutomationTest, OnlyAnotherFilledCellOfTheShownBankIsPlayed)
{
    Bank* shown = BankAt(0);
    Bank* other = BankAt(5);
    Fill(other, {0});
    const struct {
        const char* what;
        std::vector<int> filled;
        Pavo::Cell* playing;
        Pavo::Cell* expected; // null: the deck is left alone
    } cases[] = {
        {"only the playing cell", {3}, shown->GetCell(3), nullptr},
        {"nothing filled", {}, shown->GetCell(3), nullptr},
        {"a cell of another bank plays", {3}, other->GetCell(0), shown->GetCell(3)},
        {"nothing plays", {6}, nullptr, shown->GetCell(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown->Clear();
        for (int i : c.filled)
            shown->GetCell(i)->SetVisual(&visual);
        if (c.playing)
            EngineAdapter::GetInstance()->TriggerCell(0, c.playing);
        else
            EngineAdapter::GetInstance()->StopDeck(0);
        triggers.clear();
        ScriptRand15({0});
        Auto()->SwitchDeck(0);
        if (c.expected) {
            EXPECT_EQ(triggers, (std::vector<std::pair<int, Pavo::Cell*>>{{0, c.expected}}));
        } else {
            EXPECT_TRUE(triggers.empty());
        }
    }
}

TEST_F(AutomationTest, NothingHappensWhileAProjectLoads)
{
    room.Map(L"AUTOMATION_A", 1.0f);
    Fill(BankAt(0), {0, 1});
    ScriptedTempoSource beats({true, true, true, true});
    for (int i = 0; i < 3; ++i)
        Auto()->Tick();
    ASSERT_EQ(Auto()->GetCountdown(), 1);

    GatedProjectLoad load(dir.File("show.pavo"), L"<PAVO><GATE /><PROJECT /></PAVO>");
    ASSERT_TRUE(load.Start());
    ASSERT_TRUE(LoadProjectCommand::IsLoading());
    for (int i = 0; i < 3; ++i)
        Auto()->Tick();
    EXPECT_EQ(Auto()->GetCountdown(), 1);
    EXPECT_TRUE(triggers.empty());
    load.Finish();
    ASSERT_FALSE(LoadProjectCommand::IsLoading());

    // The beat the load held back is the next tick's: deck A switches in the
    // project the load made.
    Fill(BankAt(0), {0, 1});
    ScriptRand15({32767});
    Auto()->Tick();
    EXPECT_EQ(triggers, (std::vector<std::pair<int, Pavo::Cell*>>{{0, BankAt(0)->GetCell(1)}}));
}

} // namespace
