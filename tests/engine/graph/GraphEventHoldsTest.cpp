// The holds of queued graph events: an event that names a visual keeps it in
// the engine's hold table from its posting until it is deleted, whether the
// graph applies it or drops it unapplied; and the visual library, purging on
// the user-interface thread while the render thread applies events, never
// deletes a visual that a queued event still names.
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
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/RecordingGraphFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

struct GraphEventHoldsTest : RecordingGraphFixture {
    void SetUp() override
    {
        RecordingGraphFixture::SetUp();
        still.SetPath(Path(L"/clips/still.png"));
    }
    static bool Held(const VisualSource* visual) { return VisualHolds::GetInstance()->IsHeld(visual); }
    static Pavo::Cell CellOf(VisualSource* visual)
    {
        Pavo::Cell cell;
        cell.SetVisual(visual);
        return cell;
    }

    FakeVisualSource still{VisualKindStill};
};

TEST_F(GraphEventHoldsTest, AnEventHoldsItsVisualFromPostingToDeletion)
{
    struct Case {
        const char* what;
        std::function<PVGraphEvent*(VisualSource*)> make;
    };
    const Case cases[] = {
        {"cell update", [](VisualSource* v) { return new UpdateCellEvent(1, CellOf(v)); }},
        {"background", [](VisualSource* v) { return new UpdateBackgroundEvent(v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graph->PostEvent(c.make(&still));
        EXPECT_TRUE(Held(&still)) << "queued";
        graph->ProcessFrame();
        // The recording elements take no holds of their own: what is left
        // after the frame is only the event's, which went with the event.
        EXPECT_FALSE(Held(&still)) << "applied and deleted";
    }
}

TEST_F(GraphEventHoldsTest, AHoldCountsOncePerEventAndOutlivesAChangedCell)
{
    auto* first = new UpdateCellEvent(0, CellOf(&still));
    auto* second = new UpdateCellEvent(1, CellOf(&still));
    // The poster's copy in the event may change after posting; the hold stays
    // on the visual the event was made with.
    first->cell.SetVisual(nullptr);
    graph->PostEvent(first);
    graph->PostEvent(second);
    graph->PostEvent(new UpdateCellEvent(0, CellOf(nullptr)));
    graph->PostEvent(new UpdateBackgroundEvent(nullptr));
    EXPECT_TRUE(Held(&still));
    graph->ProcessFrame();
    EXPECT_FALSE(Held(&still)) << "each event let go of its own hold";
}

TEST_F(GraphEventHoldsTest, EventsDroppedUnappliedLetGoWithTheGraph)
{
    FakeVisualSource background;
    graph->PostEvent(new UpdateCellEvent(0, CellOf(&still)));
    graph->PostEvent(new UpdateBackgroundEvent(&background));
    DeleteSingleton<PVGraph>();
    EXPECT_FALSE(Held(&still));
    EXPECT_FALSE(Held(&background));

    // Events outliving the hold table (the registry deleted it first) let go
    // of nothing and do not fail.
    auto* late = new UpdateBackgroundEvent(&still);
    DeleteSingleton<VisualHolds>();
    delete late;
}

// A visual that reports whether the hold table still counted it when it was
// deleted: the library deleting a held visual is the fault looked for.
class WatchedVisual : public FakeVisualSource {
public:
    explicit WatchedVisual(std::atomic<int>& heldAtDeletion, std::atomic<int>& deleted)
        : m_heldAtDeletion(heldAtDeletion), m_deleted(deleted)
    {
        SetPath(Path(L"/clips/watched.png"));
    }
    ~WatchedVisual() override
    {
        VisualHolds* holds = VisualHolds::PeekInstance();
        if (holds && holds->IsHeld(this))
            ++m_heldAtDeletion;
        ++m_deleted;
    }

private:
    std::atomic<int>& m_heldAtDeletion;
    std::atomic<int>& m_deleted;
};

TEST_F(GraphEventHoldsTest, APurgeDuringEventsKeepsEveryQueuedVisual)
{
    // The engine's own answer to the library, over a project whose cells hold
    // nothing and a stopped engine on this graph: only the holds keep a visual.
    Project::GetInstance();
    EngineAdapter::GetInstance();
    EngineForwarders::Install();
    VisualLibrary* library = VisualLibrary::GetInstance();
    constexpr int kRounds = 2000;
    std::atomic<int> heldAtDeletion{0};
    std::atomic<int> deleted{0};
    std::atomic<bool> done{false};

    std::thread render([&] {
        while (!done.load())
            graph->ProcessFrame();
    });
    for (int i = 0; i < kRounds; ++i) {
        auto* visual = new WatchedVisual(heldAtDeletion, deleted);
        library->Append(new VisualLibraryItem(visual));
        graph->PostEvent(i % 2 ? static_cast<PVGraphEvent*>(new UpdateCellEvent(i % 4 / 2, CellOf(visual)))
                               : new UpdateBackgroundEvent(visual));
        library->Purge();
    }
    done.store(true);
    render.join();
    graph->ProcessFrame();
    library->Purge();

    EXPECT_EQ(heldAtDeletion.load(), 0);
    EXPECT_EQ(deleted.load(), kRounds) << "once its event is gone, every visual can be purged";
    EngineForwarders::Uninstall();
    Project::DestroyInstance();
}

} // namespace
