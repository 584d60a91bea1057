// An effect the live output's watch switched off, as cells play it: the
// mixing graph over the recording elements but with real deck effect
// elements, a fake effect whose drawing takes its time on the fake clock,
// and the watch enabled as the live engine enables it.
#include "core/system/SysTime.h"
#include "engine/Cell.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/PVFXElement.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "gpu/textures/Texture.h"
#include "tests/support/FakeProcessor.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/RecordingGraphFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The recording elements, except the decks' effects, which are the real
// ones the watch drives.
class WatchedDecksFactory : public RecordingElementFactory {
public:
    PVFXElement* CreateEffect(std::int32_t index) override
    {
        if (index != PVFXElement::kDeckA && index != PVFXElement::kDeckB)
            return RecordingElementFactory::CreateEffect(index);
        auto* effect = new PVFXElement(index);
        made.push_back(effect);
        return deckEffects[index] = effect;
    }

    PVFXElement* deckEffects[2] = {};
};

struct EffectSwitchOffTest : ::testing::Test {
    void SetUp() override
    {
        RecordingGraphFixture::DropSingletons();
        room.CreateStandardVariables();
        PVGraph::SetElementFactory(&elements);
        graph = PVGraph::GetInstance();
        PVGraph::SetElementFactory(nullptr);
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->Start());
        graph->WatchEffectHolds(30);
        elements.sources[0]->lends = elements.sources[1]->lends = &picture;
        script.clock = &*clock;
        script.drawMs = 900;
        cell.SetVisual(&still);
        cell.SetEffect(&loop);
    }
    void TearDown() override { RecordingGraphFixture::DropSingletons(); }

    // The cell starts on the deck, as a trigger posts it.
    void Play(std::int32_t deck, const Pavo::Cell& played) { graph->PostEvent(new UpdateCellEvent(deck, played)); }
    // One frame, its time (the effect's drawing, if it ran) given to the
    // watch as the engine's loop gives it.
    void Frame()
    {
        const std::uint32_t begin = ReadSysMilliseconds();
        graph->ProcessFrame();
        graph->FrameTook(std::max<std::uint32_t>(ReadSysMilliseconds() - begin, 30));
    }
    // What the deck's effect element passes on: the deck's picture when it
    // runs no effect (a drawn effect gives its target, none without a GPU).
    GPU::Texture2D* DeckShows(std::int32_t deck) const
    {
        return elements.deckEffects[deck]->GetOutput()->GetTexture();
    }
    std::size_t Logged(const wchar_t* start) const
    {
        const std::vector<std::wstring> lines = trace->LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::wstring& line) { return line.rfind(start, 0) == 0; });
    }

    ScopedFakeSysTime clock{1000};
    ScopedControlRoom room;
    ScopedTrace<> trace;
    WatchedDecksFactory elements;
    PVGraph* graph = nullptr;
    ProcessorScript script;
    FakeProcessorEffect loop{L"Loop", script};
    FakeProcessorEffect plain{L"Plain", script};
    FakeVisualSource still{VisualKindStill};
    GPU::Texture2D picture{nullptr};
    Pavo::Cell cell;
};

} // namespace

TEST_F(EffectSwitchOffTest, ACellWhoseEffectWasSwitchedOffPlaysWithoutItUntilItsEffectIsSetAgain)
{
    // Its first picture (not counted), then two frames held: off.
    Play(0, cell);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(Logged(L"Switched off the effect \"Loop\" of deck A"), 1u);
    EXPECT_EQ(elements.deckEffects[0]->GetProcessor(), nullptr);
    Frame();
    EXPECT_EQ(DeckShows(0), &picture);

    // Stopped and played again, on its deck or the other, the cell plays its
    // visual at the output's rate: its effect is not even made again, and
    // nothing more is logged.
    const std::size_t lines = trace->LogLines().size();
    graph->PostEvent(new StopDeckEvent(0));
    Frame();
    for (const std::int32_t deck : {0, 1, 0}) {
        SCOPED_TRACE(deck);
        Play(deck, cell);
        const std::uint32_t before = ReadSysMilliseconds();
        Frame();
        Frame();
        EXPECT_EQ(ReadSysMilliseconds() - before, 0u);
        EXPECT_EQ(DeckShows(deck), &picture);
        EXPECT_EQ(elements.deckEffects[deck]->GetProcessor(), nullptr);
    }
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(trace->LogLines().size(), lines);
    // What the cell holds is untouched: saved, it keeps its effect.
    EXPECT_EQ(cell.GetEffect(), &loop);

    // Another cell with the same effect is its own: it runs the effect.
    Pavo::Cell other;
    other.SetVisual(&still);
    other.SetEffect(&loop);
    script.drawMs = 5;
    Play(1, other);
    Frame();
    EXPECT_NE(elements.deckEffects[1]->GetProcessor(), nullptr);
    EXPECT_EQ(script.created, 2);

    // The cell given an effect again, even the same one after another, is
    // watched afresh: it runs until it holds the output again.
    cell.SetEffect(&plain);
    cell.SetEffect(&loop);
    script.drawMs = 900;
    Play(0, cell);
    Frame();
    Frame();
    EXPECT_NE(elements.deckEffects[0]->GetProcessor(), nullptr);
    EXPECT_EQ(Logged(L"Switched off the effect \"Loop\" of deck A"), 1u);
    Frame();
    EXPECT_EQ(elements.deckEffects[0]->GetProcessor(), nullptr);
    EXPECT_EQ(Logged(L"Switched off the effect \"Loop\" of deck A"), 2u);
}
