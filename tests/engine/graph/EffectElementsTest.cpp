// The effect elements with a fake processor in a small graph (a source
// lending a texture, the element, the main output): parameters as the
// processor takes them, pass-through and failures. The master's mixing needs
// render targets and is tested on the GPU.
#include "engine/graph/BitmapPin.h"
#include "engine/graph/EffectHoldWatch.h"
#include "engine/graph/Graph.h"
#include "engine/graph/PVFXElement.h"
#include "engine/graph/PVMainOutElement.h"
#include "engine/Preferences.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/FakeProcessor.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

// source -> element -> main output, in the graph that then holds all three.
template <class Element> void Chain(Graph& graph, FakeGraphElement* source, Element* element, PVMainOutElement* out)
{
    graph.Append(source);
    graph.Append(element);
    graph.Append(out);
    Pin::Connect(element->GetInput(), source->Output());
    Pin::Connect(out->GetInput(), element->GetOutput());
}

// Deck A's effect in a chain of its own, for a table whose every case wants
// a fresh graph and source.
struct DeckAChain {
    DeckAChain() { Chain(graph, from, element, to); }

    std::vector<std::string> log;
    GPU::Texture2D lent{nullptr};
    Graph graph;  // deletes the three below
    FakeGraphElement* from = new FakeGraphElement("source", log, 0, &lent);
    PVFXElement* element = new PVFXElement(PVFXElement::kDeckA);
    PVMainOutElement* to = new PVMainOutElement;
};

struct EffectElementsTest : ::testing::Test {
    void SetUp() override
    {
        DeleteSingleton<Preferences>();
        SetDisableBrightness(false);
        knob = room.Map(L"FXA_CC_1", 0.1f);
        room.CreateStandardVariables();
    }
    void TearDown() override
    {
        DeleteSingleton<Preferences>();
        DeleteSingleton<GPUEnginePreferencesService>();
        DeleteSingleton<GPULevelService>();
    }
    static void SetDisableBrightness(bool on)
    {
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.disableBrightness = on;
        Preferences::GetInstance()->SetData(data);
    }
    // source -> element -> main output; the element is started with the
    // fake effect set, as a cell update does.
    // The graph deletes what it holds; a test that never builds one leaves
    // the source and the output to the fixture.
    ~EffectElementsTest() override
    {
        if (!built) {
            delete source;
            delete out;
        }
    }
    template <class Element> Element* Build(Element* element, bool withEffect = true)
    {
        built = true;
        Chain(graph, source, element, out);
        if (withEffect)
            element->SetEffect(&effect);
        graph.Start();
        return element;
    }
    GPU::Texture2D* Shown()
    {
        graph.Run();
        return out->GetTexture();
    }

    ScopedFakeSysTime clock{0};
    ScopedControlRoom room;
    Channel* knob = nullptr;  // the on-screen knob of FXA1
    ScopedTrace<> trace;
    ProcessorScript script;
    FakeProcessorEffect effect{L"Fake", script};
    std::vector<std::string> log;
    GPU::Texture2D picture{nullptr};
    FakeGraphElement* source = new FakeGraphElement("source", log, 0, &picture);
    PVMainOutElement* out = new PVMainOutElement;
    bool built = false;
    Graph graph;
};

TEST_F(EffectElementsTest, ParametersAreClampedThenSnappedToTheMiddle)
{
    PVFXElement* element = Build(new PVFXElement(PVFXElement::kDeckA));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        float reaches;
    };
    for (const Case& c : {Case{0.4925f, 0.5f}, Case{0.4921094f, 0.5f}, Case{0.5000781f, 0.5f}, Case{0.4920f, 0.4920f},
                          Case{0.5001f, 0.5001f}, Case{0.3f, 0.3f}, Case{-1.0f, 0.0f}, Case{2.0f, 1.0f},
                          Case{nan, 0.0f}}) {
        SCOPED_TRACE(c.value);
        element->SetParams(c.value, 0.25f);
        graph.Run();
        ASSERT_EQ(script.lastParameters.size(), 2u);
        EXPECT_EQ(script.lastParameters[0], c.reaches);
        EXPECT_EQ(script.lastParameters[1], 0.25f);
    }
    // The variable keeps what was set; only the processor sees the clamp.
    element->SetParams(2.0f, -1.0f);
    EXPECT_EQ(element->GetParam(0), 2.0f);
    EXPECT_EQ(element->GetParam(1), -1.0f);
}

TEST_F(EffectElementsTest, EachIndexReadsItsOwnVariables)
{
    struct Case {
        std::int32_t index;
        char first[5];
        char second[5];
    };
    const Case cases[] = {{0, "FXA1", "FXA2"}, {1, "FXB1", "FXB2"}, {2, "FXM1", "FXM2"}, {3, "FXF1", "FXF2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PVFXElement element(c.index);
        const float value = 0.125f + 0.125f * float(c.index);
        element.SetParams(value, 0.875f);
        EXPECT_EQ(room.Find(c.first)->GetValue(), value);
        EXPECT_EQ(room.Find(c.second)->GetValue(), 0.875f);
        EXPECT_EQ(element.GetParam(0), value);
    }
    PVFXElement none(7);
    none.SetParams(0.5f, 0.5f);
    EXPECT_EQ(none.GetParam(0), 0.0f);
}

TEST_F(EffectElementsTest, TheFinalEffectPassesThroughWhileBrightnessIsDisabled)
{
    PVFXElement* element = Build(new PVFXElement(PVFXElement::kFinal));
    SetDisableBrightness(true);
    EXPECT_EQ(Shown(), &picture);
    EXPECT_EQ(script.lastInput, nullptr);

    SetDisableBrightness(false);
    Shown();
    EXPECT_EQ(script.lastInput, &picture);
    EXPECT_NE(element->GetProcessor(), nullptr);
}

TEST_F(EffectElementsTest, DeckEffectsIgnoreTheBrightnessPreference)
{
    Build(new PVFXElement(PVFXElement::kDeckB));
    SetDisableBrightness(true);
    Shown();
    EXPECT_EQ(script.lastInput, &picture);
}

TEST_F(EffectElementsTest, WithoutAWorkingProcessorTheInputPassesThrough)
{
    struct Case {
        const char* what;
        bool setEffect;
        bool failEffect;
        bool failStart;
    };
    for (const Case& c : {Case{"no effect", false, false, false}, Case{"a failed effect", true, true, false},
                          Case{"a failed start", true, false, true}}) {
        SCOPED_TRACE(c.what);
        ProcessorScript localScript;
        localScript.startSucceeds = !c.failStart;
        FakeProcessorEffect localEffect(L"Local", localScript);
        if (c.failEffect)
            localEffect.Fail();
        DeckAChain chain;
        PVFXElement* element = chain.element;
        if (c.setEffect)
            element->SetEffect(&localEffect);
        chain.graph.Start();
        chain.graph.Run();
        EXPECT_EQ(chain.to->GetTexture(), &chain.lent);
        EXPECT_EQ(element->GetProcessor(), nullptr);
        EXPECT_EQ(localScript.created, localScript.deleted);
        EXPECT_EQ(element->GetEffectName(), c.setEffect ? L"Local" : L"");
    }
}

TEST_F(EffectElementsTest, AFrameThatDrawsNothingShowsTheInputAndAnExceptionKeepsTheLastTexture)
{
    PVFXElement* element = Build(new PVFXElement(PVFXElement::kDeckA));
    // Without GPU set-up the element has no target of its own or shared:
    // a drawn frame lends the null target.
    EXPECT_EQ(Shown(), nullptr);
    script.drawn = false;
    EXPECT_EQ(Shown(), &picture);

    script.throws = true;
    EXPECT_EQ(Shown(), &picture);
    EXPECT_TRUE(trace->Has(L"Got exception processing effect Fake"));
    EXPECT_NE(element->GetProcessor(), nullptr);
}

TEST_F(EffectElementsTest, TheProcessorFollowsTheElementsFrames)
{
    PVFXElement* element = Build(new PVFXElement(PVFXElement::kDeckA));
    clock->Advance(500);
    graph.Run();
    graph.Stop();
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"start 0.000000", "time 0.500000", "process", "end", "stop"}));

    element->ReleaseGPUResources();
    EXPECT_EQ(element->GetProcessor(), nullptr);
    EXPECT_EQ(script.deleted, 1);
    EXPECT_EQ(element->GetOutput()->GetContent(), BitmapPin::kEmpty);
}

TEST_F(EffectElementsTest, ParametersSetOnTheRenderThreadReachTheKnobAtTheNextTick)
{
    PVFXElement element(PVFXElement::kDeckA);
    std::thread([&] { element.SetParams(0.6f, 0.4f); }).join();
    EXPECT_EQ(element.GetParam(0), 0.6f);
    EXPECT_EQ(knob->GetValue(), 0.1f);
    room.room->Update(0.0);
    EXPECT_EQ(knob->GetValue(), 0.6f);
}

} // namespace

// The live output's watch over effects that hold it, on the fake clock: a
// frame far over its period has the next one measured, the effect that held
// it is named once, and one that keeps holding for over a second is
// switched off, its deck showing the visual without it.
TEST_F(EffectElementsTest, AnEffectThatKeepsHoldingTheLiveOutputIsSwitchedOff)
{
    PVFXElement* element = Build(new PVFXElement(PVFXElement::kDeckB));
    EffectHoldWatch watch;
    watch.Enable(30);
    element->SetHoldWatch(&watch);
    script.clock = &*clock;
    script.drawMs = 5;
    const std::wstring named =
        L"The effect \"Fake\" of deck B holds the output: its passes took 900 ms of a frame of 30 ms";
    const std::wstring off = L"Switched off the effect \"Fake\" of deck B: its passes held the output for 1800 ms in 2 "
                             L"frames; its cell plays without it until the cell is given an effect again";
    // Past its first frame, frames are not measured while the output keeps
    // its rate.
    graph.Run();
    watch.FrameTook(20);
    EXPECT_FALSE(watch.Measures(EffectHoldWatch::Record{0, 0, 0, false, true}));
    script.drawMs = 900;
    graph.Run();
    EXPECT_TRUE(trace->LogLines().empty());
    watch.FrameTook(900);
    EXPECT_TRUE(watch.IsMeasuring());
    graph.Run();
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{named});
    EXPECT_NE(element->GetProcessor(), nullptr);
    watch.FrameTook(900);
    EXPECT_EQ(Shown(), &picture);
    EXPECT_EQ(trace->LogLines(), (std::vector<std::wstring>{named, off}));
    EXPECT_EQ(element->GetProcessor(), nullptr);
    EXPECT_EQ(script.created, script.deleted);
    // The deck plays on at its rate, without the effect.
    watch.FrameTook(30);
    EXPECT_EQ(Shown(), &picture);
    EXPECT_EQ(trace->LogLines().size(), 2u);
}

TEST_F(EffectElementsTest, OnlyEffectsThatHoldFramesInARowForOverASecondAreSwitchedOff)
{
    struct Case {
        const char* what;
        bool watched;
        std::vector<std::uint32_t> draws;  // each measured frame's drawing
        std::vector<std::uint32_t> frames;  // the time of the frame before each
        bool switchedOff;
    };
    const Case cases[] = {
        {"off screen, no watch", false, {900, 900, 900}, {900, 900, 900}, false},
        {"slow frames, a fast effect", true, {10, 10, 10, 10}, {900, 900, 900, 900}, false},
        {"holds broken by a frame at its rate", true, {400, 400, 400, 400}, {900, 900, 30, 900}, false},
        {"holds broken by a frame of the effect's own at its rate", true, {600, 20, 600, 20}, {900, 900, 900, 900},
         false},
        {"short holds adding up after the first frame", true, {150, 150, 150, 150, 150, 150, 150, 150},
         {200, 200, 200, 200, 200, 200, 200, 200}, true},
        {"passes below the hold", true, {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90},
         {160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectHoldWatch watch;
        watch.Enable(30);
        ProcessorScript localScript;
        localScript.clock = &*clock;
        FakeProcessorEffect localEffect(L"Local", localScript);
        DeckAChain chain;
        PVFXElement* element = chain.element;
        element->SetEffect(&localEffect);
        element->SetHoldWatch(c.watched ? &watch : nullptr);
        chain.graph.Start();
        for (std::size_t i = 0; i < c.draws.size(); ++i) {
            watch.FrameTook(c.frames[i]);
            localScript.drawMs = c.draws[i];
            chain.graph.Run();
        }
        EXPECT_EQ(element->GetProcessor() == nullptr, c.switchedOff);
        // The effect set again starts with a clean record.
        element->SetEffect(&localEffect);
        element->Start(0.0);
        watch.FrameTook(900);
        localScript.drawMs = 150;
        chain.graph.Run();
        EXPECT_NE(element->GetProcessor(), nullptr);
    }
}

TEST_F(EffectElementsTest, AnEffectSlowToBuildItsProgramIsNamedAtItsFirstFrame)
{
    PVFXElement* element = Build(new PVFXElement(PVFXElement::kDeckA), false);
    EffectHoldWatch watch;
    watch.Enable(30);
    element->SetHoldWatch(&watch);
    script.clock = &*clock;
    for (const std::uint32_t first : {2400u, 20u}) {
        SCOPED_TRACE(first);
        element->SetEffect(&effect);
        element->Start(0.0);
        script.drawMs = first;
        graph.Run();
        script.drawMs = 5;
        watch.FrameTook(30);
        graph.Run();
        // Named, and not switched off for its building.
        EXPECT_NE(element->GetProcessor(), nullptr);
    }
    EXPECT_EQ(trace->LogLines(),
              std::vector<std::wstring>{L"The effect \"Fake\" of deck A took 2400 ms to draw its first picture, its "
                                        L"program's building included, in a frame of 30 ms"});
}
