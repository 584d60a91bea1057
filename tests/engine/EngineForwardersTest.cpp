// The engine's forwarders behind the deck engine, the mix model and the
// visual users: their answers from a stopped engine and a project of banks,
// the visual library's purge and removal through them, and installing and
// uninstalling them while the engine lives on.
#include "EngineFixture.h"

#include "control/DeckEngine.h"
#include "control/MixModel.h"
#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/Cell.h"
#include "engine/EngineAdapter.h"
#include "engine/EngineForwarders.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/project/Project.h"
#include "engine/VisualHolds.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualUsers.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A deck engine of the test's own, installed over the forwarder.
class OtherDeckEngine : public DeckEngine {
public:
    Pavo::Cell* GetDeckCell(int) override { return nullptr; }
    void TriggerCell(int, Pavo::Cell*) override {}
};

// Counts its deletions, so a purge's removals show.
class CountedVisual : public FakeVisualSource {
public:
    explicit CountedVisual(std::set<const VisualSource*>& deleted) : m_deleted(deleted) {}
    ~CountedVisual() override { m_deleted.insert(this); }

private:
    std::set<const VisualSource*>& m_deleted;
};

struct EngineForwardersTest : ::testing::Test {
    void SetUp() override
    {
        DropSingletons();
        room.CreateStandardVariables();
        engine = EngineAdapter::GetInstance();
        ASSERT_NE(engine, nullptr);
        EngineForwarders::Install();
    }
    void TearDown() override
    {
        EngineForwarders::Uninstall();
        DropSingletons();
    }
    // The engine first (it points into the graph and the libraries), the
    // project before the library whose visuals its cells point at.
    static void DropSingletons()
    {
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<PVGraph>();
        Project::DestroyInstance();
        DeleteSingleton<VisualLibrary>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<VisualHolds>();
    }
    static Bank* BankAt(int index)
    {
        IteratorPtr<Bank> it(Project::GetInstance()->CreateIterator());
        for (int i = 0; !it->IsDone(); it->Next(), ++i)
            if (i == index)
                return it->Current();
        return nullptr;
    }

    ScopedFakeSysTime clock{1000};
    ScopedControlRoom room;
    ScopedTrace<> trace;
    EngineAdapter* engine = nullptr;
    FakeEffect effect{L"Wobble"};
    std::set<const VisualSource*> deleted;  // outlives the library's visuals
};

TEST_F(EngineForwardersTest, DeckEngineAnswersWhatTheStoppedEngineWasTold)
{
    DeckEngine* decks = DeckEngine::Get();
    ASSERT_NE(decks, nullptr);
    Pavo::Cell* a = BankAt(0)->GetCell(2);
    Pavo::Cell* b = BankAt(1)->GetCell(5);
    EXPECT_EQ(decks->GetDeckCell(DeckEngine::kDeckA), nullptr);

    decks->TriggerCell(DeckEngine::kDeckA, a);
    engine->TriggerCell(DeckEngine::kDeckB, b);
    EXPECT_EQ(engine->GetDeckCell(DeckEngine::kDeckA), a) << "the trigger reached the engine";
    EXPECT_EQ(decks->GetDeckCell(DeckEngine::kDeckA), a);
    EXPECT_EQ(decks->GetDeckCell(DeckEngine::kDeckB), b) << "the answer is the engine's";
    EXPECT_EQ(decks->GetDeckCell(2), nullptr);

    // Triggering the current cell again keeps it the deck's cell.
    decks->TriggerCell(DeckEngine::kDeckA, a);
    EXPECT_EQ(decks->GetDeckCell(DeckEngine::kDeckA), a);
    engine->StopDeck(DeckEngine::kDeckB);
    EXPECT_EQ(decks->GetDeckCell(DeckEngine::kDeckB), nullptr);
}

TEST_F(EngineForwardersTest, MixModelShowsTheCellsOfEachDecksBank)
{
    MixModel* model = MixModel::Get();
    ASSERT_NE(model, nullptr);
    Project* project = Project::GetInstance();
    for (int index = 0; index < Bank::kCellCount; ++index) {
        EXPECT_EQ(model->GetShownCell(0, index), BankAt(0)->GetCell(index));
        EXPECT_EQ(model->GetShownCell(1, index), BankAt(1)->GetCell(index));
    }
    project->GetDeckBank(0).Set(BankAt(7));
    EXPECT_EQ(model->GetShownCell(0, 4), BankAt(7)->GetCell(4)) << "the bank shown now";
    EXPECT_EQ(model->GetShownCell(0, 9), nullptr) << "no wrap past cell 8";
    EXPECT_EQ(model->GetShownCell(0, -1), nullptr);
    project->GetDeckBank(1).Set(nullptr);
    EXPECT_EQ(model->GetShownCell(1, 0), nullptr) << "a deck showing no bank";
}

TEST_F(EngineForwardersTest, MixModelNamesTheCellAndMasterEffects)
{
    MixModel* model = MixModel::Get();
    Pavo::Cell withEffect;
    withEffect.SetEffect(&effect);
    Pavo::Cell plain;
    const std::wstring none = L"(null)";
    auto text = [&](const wchar_t* name) { return name ? std::wstring(name) : none; };

    EXPECT_EQ(text(model->GetCellEffectParameterName(&withEffect, 0)), L"Amount");
    EXPECT_EQ(text(model->GetCellEffectParameterName(&withEffect, 1)), L"Speed");
    EXPECT_EQ(text(model->GetCellEffectParameterName(&withEffect, 2)), none);
    EXPECT_EQ(text(model->GetCellEffectParameterName(&withEffect, -1)), none);
    EXPECT_EQ(text(model->GetCellEffectParameterName(&plain, 0)), none);
    EXPECT_EQ(text(model->GetCellEffectParameterName(nullptr, 0)), none);

    EXPECT_EQ(text(model->GetMasterEffectName()), none);
    EXPECT_EQ(text(model->GetMasterEffectParameterName(0)), none);
    engine->SetMasterFX(&effect);
    EXPECT_EQ(text(model->GetMasterEffectName()), L"Wobble");
    EXPECT_EQ(text(model->GetMasterEffectParameterName(1)), L"Speed");
    engine->SetMasterFX(nullptr);
    EXPECT_EQ(text(model->GetMasterEffectName()), none);
}

TEST_F(EngineForwardersTest, PurgeAndRemovalKeepWhatTheProjectAndTheEngineUse)
{
    VisualLibrary* library = VisualLibrary::GetInstance();
    auto add = [&] {
        auto* visual = new CountedVisual(deleted);
        library->Append(new VisualLibraryItem(visual));
        return visual;
    };
    VisualSource* inCell = add();
    VisualSource* background = add();
    VisualSource* queued = add();
    VisualSource* unused = add();
    VisualSource* spare = add();

    BankAt(11)->GetCell(3)->SetVisual(inCell);  // a bank no deck shows
    engine->SetBackground(background);          // stopped: no event, only the engine's field
    Pavo::Cell loose;                           // a cell of no bank, triggered while stopped
    loose.SetVisual(queued);
    engine->TriggerCell(0, &loose);

    VisualUsers* users = VisualUsers::Get();
    ASSERT_NE(users, nullptr);
    EXPECT_FALSE(users->IsInUse(nullptr));
    EXPECT_FALSE(library->RemoveIfUnused(background));
    EXPECT_FALSE(library->RemoveIfUnused(queued));
    EXPECT_TRUE(library->RemoveIfUnused(spare));
    EXPECT_TRUE(deleted.count(spare));

    library->Purge();
    EXPECT_EQ(deleted, (std::set<const VisualSource*>{spare, unused}));

    // A new project drops the queued event unapplied and the background: the
    // cell's visual alone is left in use.
    engine->ResetGraph();
    library->Purge();
    EXPECT_EQ(deleted, (std::set<const VisualSource*>{spare, unused, queued, background}));
    BankAt(11)->GetCell(3)->SetVisual(nullptr);
    EXPECT_TRUE(library->RemoveIfUnused(inCell));
    EXPECT_TRUE(deleted.count(inCell));
}

TEST_F(EngineForwardersTest, UninstallingLeavesTheEngineAndForeignSeamsAlone)
{
    // Run under AddressSanitizer: a forwarder that were the engine itself
    // would be deleted here and again by the registry.
    Pavo::Cell* cell = BankAt(0)->GetCell(0);
    DeckEngine::Get()->TriggerCell(0, cell);
    EngineForwarders::Install();  // again: the first forwarders are replaced
    EngineForwarders::Uninstall();
    EXPECT_EQ(DeckEngine::Get(), nullptr);
    EXPECT_EQ(MixModel::Get(), nullptr);
    EXPECT_EQ(VisualUsers::Get(), nullptr);
    ASSERT_EQ(EngineAdapter::PeekInstance(), engine) << "the engine lives on";
    EXPECT_EQ(engine->GetDeckCell(0), cell);

    EngineForwarders::Install();
    auto* other = new OtherDeckEngine;
    DeckEngine::Install(other);
    EngineForwarders::Uninstall();
    EXPECT_EQ(DeckEngine::Get(), other) << "only the engine's own forwarders go";
    EXPECT_EQ(MixModel::Get(), nullptr);
    DeckEngine::Uninstall();

    // Engine and project made again after being deleted are the ones asked.
    EngineForwarders::Install();
    DeleteSingleton<EngineAdapter>();
    EngineAdapter* fresh = EngineAdapter::GetInstance();
    fresh->TriggerCell(1, cell);
    EXPECT_EQ(DeckEngine::Get()->GetDeckCell(1), cell);
    engine = fresh;
}

} // namespace
