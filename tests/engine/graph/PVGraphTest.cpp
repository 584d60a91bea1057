// The mixing graph over recording elements: its network, the event queue
// (posting order, events posted during a frame, from another thread, or
// while no frame runs, and events left queued when the graph goes), what
// each event does to the elements, the steps of a cell update, and the
// blender positions set every frame.
#include "core/files/Path.h"
#include "engine/Cell.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/Preferences.h"
#include "gpu/textures/Texture.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/PassThroughEffect.h"
#include "tests/support/RecordingGraphFixture.h"
#include "tests/support/RecordingMoviePlayer.h"
#include "tests/support/RecordingTransition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A Flash movie whose text lands in the elements' log, so that its place
// among the elements' calls shows.
class RecordingFlashMovie : public RecordingMoviePlayer {
public:
    // The path goes to the visual as well as to the player, because the elements' SetVisual
    // entries name a visual by its path.
    RecordingFlashMovie(const wchar_t* path, GraphCallLog& log) : RecordingMoviePlayer(path), m_log(log)
    {
        SetPath(Path(path));
    }
    // The kind decides whether a cell update hands over the cell's text: a plain movie gets none,
    // a Flash movie gets it before the deck's source is given the visual.
    VisualKind GetKind() const override { return VisualKindFlash; }
    bool SetText(const std::wstring& text) override
    {
        m_log.Note("flash", "text " + GraphCallLog::Text(text));
        return true;
    }

private:
    GraphCallLog& m_log;
};

// An event of no known type that counts its deletions.
class StrayEvent : public PVGraphEvent {
public:
    // The counter belongs to the test and is held by reference, since it is read after the event
    // itself is gone.
    explicit StrayEvent(int& deleted) : m_deleted(deleted) {}
    ~StrayEvent() override { ++m_deleted; }
    PVGraphEventType GetType() const override { return static_cast<PVGraphEventType>(7); }

private:
    int& m_deleted;
};

// Each test posts events to a graph made of recording elements, runs a frame and compares the
// calls the elements noted with the list it expects. The visuals and the effect belong to the
// fixture; cells and events only point at them.
struct PVGraphTest : RecordingGraphFixture {
    void SetUp() override
    {
        RecordingGraphFixture::SetUp();
        // Building the network already leaves an entry, the background's segment, so the log is
        // emptied for the tests to start from nothing.
        log().clear();
        movie.SetPath(Path(L"/clips/movie.mov"));
        still.SetPath(Path(L"/clips/still.png"));
        otherStill.SetPath(Path(L"/clips/other.png"));
    }
    Log& log() { return elements.log.entries; }
    static void SetMaskOnA(bool on)
    {
        // The whole set of preferences is read, changed in one place and written back, so the
        // other settings stay as they were.
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.maskOnA = on;
        Preferences::GetInstance()->SetData(data);
    }
    // A cell with every parameter away from its default.
    Pavo::Cell MakeCell(VisualSource* visual)
    {
        Pavo::Cell cell;
        cell.SetVisual(visual);
        cell.SetEffect(&effect);
        CellParams& p = cell.GetParams();
        // The values differ from one another, so that two parameters taken for each other show in
        // the log.
        p.fxParam1 = 0.2f;
        p.fxParam2 = 0.7f;
        p.startFrame = 0.1f;
        p.endFrame = 0.9f;
        p.text = L"Hello";
        p.blendingMode = BlendingModeMultiply;
        p.maskingMode = MaskingModeChrominance;
        p.maskWidth = 0.25f;
        p.maskCenter = 0.4f;
        p.maskSmooth = 0.05f;
        p.playMode = PlayModePingPong;
        return cell;
    }
    // The three flags choose the parts of the cell to apply, and changes names the single
    // parameters. The latter count only when params is true: kChangeAll without it does nothing.
    void PostCell(std::int32_t deck, const Pavo::Cell& cell, bool visual, bool fx, bool params,
                  CellParamsChange changes)
    {
        auto* event = new UpdateCellEvent(deck, cell);
        event->SetChanges(visual, fx, params);
        event->changes = changes;
        // Posting gives the event away. A frame on another thread may apply and delete it at once,
        // so everything is set before this call and nothing is touched after it.
        graph->PostEvent(event);
    }
    // One frame, 1.5 s into the graph's time.
    void Frame()
    {
        // The time is set, not advanced, so that every frame of a test falls on the same moment
        // and each start or restart is logged as 1.50, however many frames came before.
        clock->Set(2500);
        graph->ProcessFrame();
    }

    PassThroughEffect effect{L"Wobble"};
    RecordingMoviePlayer movie{L"/clips/movie.mov"};
    FakeVisualSource still{VisualKindStill};
    FakeVisualSource otherStill{VisualKindStill};
};

TEST_F(PVGraphTest, NetworkHoldsItsThirteenElementsAndLinksInOrder)
{
    const std::map<const GraphElement*, std::string> names = {
        {elements.mainOut, "out"},          {elements.background, "bg"},
        {elements.sources[0], "A.src"},     {elements.effects[0], "A.fx"},
        {elements.blenders[0], "A.blend"},  {elements.previews[0], "A.preview"},
        {elements.sources[1], "B.src"},     {elements.effects[1], "B.fx"},
        {elements.blenders[1], "B.blend"},  {elements.previews[1], "B.preview"},
        {elements.masterEffect, "master"}, {elements.finalEffect, "final"},
        {elements.switcher, "switcher"},
    };
    // A map keeps one entry for each key, so 13 names also prove that the 13 pointers differ and
    // that no two roles share an element.
    ASSERT_EQ(names.size(), 13u);
    // Every link as "upstream -> downstream:pin", pins counted in the
    // element's pin order, readers of one output in element order.
    Log order, links;
    int inputLinks = 0;
    IteratorPtr<GraphElement> element(graph->CreateIterator());
    for (; !element->IsDone(); element->Next()) {
        // at() throws for an element that the factory did not record, so an unexpected element in
        // the graph cannot pass unnoticed.
        order.push_back(names.at(element->Current()));
        IteratorPtr<Pin> pin(element->Current()->CreateIterator());
        // The index moves on in the loop header, so pins passed over by the continue below count
        // too. That is why the deck effects' inputs are numbered 1.
        for (int index = 0; !pin->IsDone(); pin->Next(), ++index) {
            Pin* in = pin->Current();
            // Links are gathered from their input end only. An output may have several readers, as
            // bg has A.blend and switcher, but an input names one source, so no link is listed
            // twice.
            if (!in->IsInput() || !in->IsLinked())
                continue;
            ++inputLinks;
            links.push_back(names.at(in->GetFirstLink()->GetOwner()) + " -> " + names.at(element->Current()) + ":" +
                            std::to_string(index));
        }
    }
    EXPECT_EQ(order, (Log{"out", "bg", "A.src", "A.fx", "A.blend", "A.preview", "B.src", "B.fx", "B.blend",
                          "B.preview", "master", "final", "switcher"}));
    EXPECT_EQ(elements.made.size(), 13u);
    // Seven elements read one input (out, both deck effects, both previews, master, final) and
    // three read two (both blenders and the switcher): 7 + 6 = 13. The background and the deck
    // sources read none.
    EXPECT_EQ(inputLinks, 13);
    // Read from bg on, the picture passes A.blend, which adds deck A, then B.blend, which adds
    // deck B to that result, then master, final, switcher and out. The previews branch off after
    // each deck's effect, before any blending.
    EXPECT_EQ(links, (Log{"switcher -> out:0", "A.src -> A.fx:1", "bg -> A.blend:1", "A.fx -> A.blend:2",
                          "A.fx -> A.preview:0", "B.src -> B.fx:1", "A.blend -> B.blend:1", "B.fx -> B.blend:2",
                          "B.fx -> B.preview:0", "B.blend -> master:1", "master -> final:1", "final -> switcher:1",
                          "bg -> switcher:2"}));
    // The background plays its whole visual.
    EXPECT_EQ(built, (Log{"bg segment 0.00 1.00"}));
}

TEST_F(PVGraphTest, DefaultFactoryMakesTheRealElements)
{
    // The graph is built once, on the first GetInstance, so the recording one has to go before
    // another can be made with the default factory.
    DeleteSingleton<PVGraph>();
    PVGraph* real = PVGraph::GetInstance();
    ASSERT_NE(real, nullptr);
    std::vector<const std::type_info*> types;
    std::vector<std::int32_t> effectIndices;
    IteratorPtr<GraphElement> it(real->CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        // typeid of the element pointed at gives its actual class, so a class derived from the
        // expected one would not match.
        types.push_back(&typeid(*it->Current()));
        // The cast also accepts classes derived from PVFXElement, so the master effect is counted
        // here although its type is listed separately: 0 and 1 for the decks, 2 for the master, 3
        // for the final effect.
        if (auto* fx = dynamic_cast<PVFXElement*>(it->Current()))
            effectIndices.push_back(fx->GetIndex());
    }
    const std::vector<const std::type_info*> expected = {
        &typeid(PVMainOutElement), &typeid(PVSourceElement),  &typeid(PVSourceElement), &typeid(PVFXElement),
        &typeid(PVBlenderElement), &typeid(PVPreviewElement), &typeid(PVSourceElement), &typeid(PVFXElement),
        &typeid(PVBlenderElement), &typeid(PVPreviewElement), &typeid(PVMasterFXElement), &typeid(PVFXElement),
        &typeid(PVSwitcher),
    };
    // The loop below uses one index for both lists, so a difference in length must end the test
    // here.
    ASSERT_EQ(types.size(), expected.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(*types[i], *expected[i]) << "element " << i + 1;
    EXPECT_EQ(effectIndices, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(PVGraphTest, EventsApplyInPostingOrderWithinOneFrame)
{
    // An event posted while another is applied still runs in this frame.
    elements.log.onEntry = [&](const std::string& entry) {
        // This runs in the middle of applying the first event, so the queue has to take a new one
        // while it is being worked off. Matching this single entry keeps the restart's own entry
        // from posting again.
        if (entry == "A.src SetVisual /clips/still.png")
            graph->PostEvent(new ReTriggerCellEvent(0));
    };
    PostCell(0, MakeCell(&still), true, false, false, 0);
    PostCell(1, MakeCell(&otherStill), true, false, false, 0);
    room.Find("MXAB")->SetValue(0.25f);
    Frame();
    // The retrigger is posted during the first event but lands behind the second, which was
    // already queued, so the restart comes last.
    EXPECT_EQ(log(), (Log{"A.src SetVisual /clips/still.png", "B.src SetVisual /clips/other.png",
                          "A.src restart 1.50"}));
    // The frame is drawn with both decks playing.
    EXPECT_EQ(elements.blenders[0]->GetPosition(), 1.0f);
    // Blender 0 is fully on deck A's side and blender 1 takes the crossfader's value, which was
    // set before the frame.
    EXPECT_EQ(elements.blenders[1]->GetPosition(), 0.25f);
    const auto lines = trace->DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Update"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Retrig"), 1);
    // Each event is applied once.
    log().clear();
    Frame();
    EXPECT_EQ(log(), Log{});
}

TEST_F(PVGraphTest, EventsPostedWhileNoFrameRunsWaitForTheNext)
{
    graph->PostEvent(new StopDeckEvent(1));
    graph->PostEvent(new UpdateBackgroundEvent(&still));
    clock->Advance(5000);
    // Neither posting nor the passing of time touches an element; only a frame applies events.
    EXPECT_EQ(log(), Log{});
    Frame();
    // The background stands before deck B in the network, so this order can come only from the
    // queue.
    EXPECT_EQ(log(), (Log{"B.src SetVisual none", "bg SetVisual /clips/still.png"}));
}

TEST_F(PVGraphTest, EventsPostedFromAnotherThreadWhileFramesRun)
{
    constexpr int kEvents = 300;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        // One cell is changed and posted again and again. Each event has to carry its own copy of
        // the parameters, or later changes would show in events still queued.
        Pavo::Cell cell = MakeCell(&still);
        for (int i = 0; i < kEvents; ++i) {
            cell.GetParams().fxParam1 = float(i) / 1000.0f;
            PostCell(0, cell, false, false, true, kChangeFxParam1);
        }
        done = true;
    });
    // Frames run here while the other thread posts, so one frame may find no event and the next a
    // whole batch.
    while (!done)
        graph->ProcessFrame();
    poster.join();
    // The loop's last frame may have ended before the last events came in; after the join nothing
    // more can arrive, so one more frame empties the queue.
    graph->ProcessFrame();
    Log expected;
    // The second parameter stays 0.00 although the cell holds 0.70, because only kChangeFxParam1
    // is set and the element keeps its own value for the other.
    for (int i = 0; i < kEvents; ++i)
        expected.push_back("A.fx params " + GraphCallLog::Number(float(i) / 1000.0f) + " 0.00");
    // Only the thread that runs the frames writes to the log, and that is this one, so it is read
    // without a lock. A lost, doubled or misplaced event would make the lists differ.
    EXPECT_EQ(log(), expected);
}

TEST_F(PVGraphTest, EachEventReachesItsElements)
{
    struct Case {
        const char* what;
        // The event is made only when its case runs, since the graph deletes each event it is
        // given.
        std::function<PVGraphEvent*()> make;
        Log expected;
    };
    RecordingTransition recording;
    TransitionEffect* transition = &recording;
    // An effect is stopped before it is exchanged and started again at the graph's time, even when
    // the new one is none; parameters are sent only along with an effect. An index outside the
    // range is not treated alike everywhere: deck 2 is ignored, while any blender index other than
    // 0 means blender 1.
    const Case cases[] = {
        {"retrigger deck B", [] { return new ReTriggerCellEvent(1); }, {"B.src restart 1.50"}},
        {"retrigger no deck", [] { return new ReTriggerCellEvent(2); }, {}},
        {"master effect", [&] { return new UpdateMasterFXEvent(&effect, 0.3f, 0.6f); },
         {"master stop", "master effect Wobble", "master params 0.30 0.60", "master start 1.50"}},
        {"no master effect", [] { return new UpdateMasterFXEvent(nullptr, 0.3f, 0.6f); },
         {"master stop", "master effect none", "master start 1.50"}},
        {"final effect", [&] { return new UpdateFinalFxEvent(&effect); },
         {"final stop", "final effect Wobble", "final start 1.50"}},
        {"background", [&] { return new UpdateBackgroundEvent(&still); }, {"bg SetVisual /clips/still.png"}},
        {"no background", [] { return new UpdateBackgroundEvent(nullptr); }, {"bg SetVisual none"}},
        {"stop deck A", [] { return new StopDeckEvent(0); }, {"A.src SetVisual none"}},
        {"stop deck B", [] { return new StopDeckEvent(1); }, {"B.src SetVisual none"}},
        {"stop deck 2", [] { return new StopDeckEvent(2); }, {}},
        {"transition of blender 0", [&] { return new UpdateTransitionEvent(transition, 0); }, {"A.blend transition"}},
        {"transition of blender 1", [&] { return new UpdateTransitionEvent(transition, 1); }, {"B.blend transition"}},
        {"any other blender is 1", [&] { return new UpdateTransitionEvent(transition, 5); }, {"B.blend transition"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().clear();
        graph->PostEvent(c.make());
        Frame();
        EXPECT_EQ(log(), c.expected);
    }
    // The log tells only that a transition arrived; this tells which one.
    EXPECT_EQ(elements.blenders[1]->GetTransition(), transition);
}

TEST_F(PVGraphTest, AnEventOfUnknownTypeIsOnlyDeleted)
{
    int deleted = 0;
    graph->PostEvent(new StrayEvent(deleted));
    // A null event is allowed and leaves no trace.
    graph->PostEvent(nullptr);
    // A known event behind the two odd ones shows that they do not stop the queue.
    graph->PostEvent(new StopDeckEvent(0));
    Frame();
    // Exactly one: the graph deletes an event it cannot apply, and does so once.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(log(), (Log{"A.src SetVisual none"}));
}

TEST_F(PVGraphTest, DeletingTheGraphDeletesTheEventsStillQueued)
{
    int deleted = 0;
    graph->PostEvent(new StrayEvent(deleted));
    // A full cell update between the two strays would fill the log if the graph applied its queue
    // while going down.
    PostCell(0, MakeCell(&movie), true, true, true, kChangeAll);
    graph->PostEvent(new StrayEvent(deleted));
    DeleteSingleton<PVGraph>();
    EXPECT_EQ(deleted, 2);
    // The log belongs to the factory, not to the graph, so it can still be read here.
    EXPECT_EQ(log(), Log{});
}

TEST_F(PVGraphTest, CellUpdateStepsFollowTheirFlags)
{
    RecordingFlashMovie flash(L"/clips/show.swf", elements.log);
    // This visual has the kind of a movie without being a movie player, so the segment step has to
    // go by the kind and not by the class.
    FakeVisualSource folder(VisualKindMovie);
    folder.SetPath(Path(L"/clips/folder"));
    struct Case {
        const char* what;
        std::int32_t deck;
        VisualSource* visual;
        bool newVisual, newEffect, newParams;
        CellParamsChange changes;
        Log expected;
    };
    // In the full update the effect's parameters appear three times: once with the new effect,
    // then once for each of the two parameter changes, as either one sends both values. The play
    // mode is part of kChangeAll too but leaves no entry, and the text of a visual that is no
    // Flash movie goes to the source as the last step.
    const Case cases[] = {
        {"segment of a movie", 0, &movie, false, false, true, kChangeSegment, {"A.src segment 0.10 0.90"}},
        {"segment of a movie-like visual", 0, &folder, false, false, true, kChangeSegment,
         {"A.src segment 0.10 0.90"}},
        {"segment of a still changes nothing", 0, &still, false, false, true, kChangeSegment, {}},
        {"changes without newParams do nothing", 0, &movie, false, false, false, kChangeAll, {}},
        {"a movie gets no text", 0, &movie, true, false, false, kChangeAll, {"A.src SetVisual /clips/movie.mov"}},
        {"a Flash movie gets its text first", 0, &flash, true, false, false, 0,
         {"flash text Hello", "A.src SetVisual /clips/show.swf"}},
        {"only newEffect leaves visual and blender alone", 0, &movie, false, true, false, kChangeAll,
         {"A.fx stop", "A.fx effect Wobble", "A.fx params 0.20 0.70", "A.fx start 1.50"}},
        {"first parameter keeps the second", 0, &movie, false, false, true, kChangeFxParam1,
         {"A.fx params 0.20 0.00"}},
        {"second parameter keeps the first", 0, &movie, false, false, true, kChangeFxParam2,
         {"A.fx params 0.00 0.70"}},
        {"mask settings, width first", 0, &movie, false, false, true, kChangeMask | kChangeMaskingMode,
         {"A.blend mask 2", "A.blend width 0.25", "A.blend centre 0.40", "A.blend smooth 0.05"}},
        {"text", 0, &still, false, false, true, kChangeText, {"A.src text Hello"}},
        {"everything, in step order", 1, &movie, true, true, true, kChangeAll,
         {"B.src segment 0.10 0.90", "B.src SetVisual /clips/movie.mov", "B.fx stop", "B.fx effect Wobble",
          "B.fx params 0.20 0.70", "B.fx start 1.50", "B.fx params 0.20 0.70", "B.fx params 0.20 0.70",
          "B.blend blend 2", "B.blend mask 2", "B.blend width 0.25", "B.blend centre 0.40", "B.blend smooth 0.05",
          "B.src text Hello"}},
        {"no deck 2", 2, &movie, true, true, true, kChangeAll, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().clear();
        // The parameters are zeroed before each case, so the one that is kept reads 0.00 and not
        // what an earlier case left behind: changing only the first gives "0.20 0.00".
        for (RecordingFXElement* fx : elements.effects)
            fx->params[0] = fx->params[1] = 0.0f;
        PostCell(c.deck, MakeCell(c.visual), c.newVisual, c.newEffect, c.newParams, c.changes);
        Frame();
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(PVGraphTest, BlendingModesMapOntoTransitionBlendModes)
{
    struct Case {
        std::int32_t blending;
        Log expected;
    };
    // The number in an entry is the transition's blend mode: multiply arrives as 2 and subtraction
    // as 3. For 6 and -1, which name no blending mode, nothing is sent, so the blender keeps the
    // mode it has.
    const Case cases[] = {
        {BlendingModeCopy, {"A.blend blend 0"}},         {BlendingModeAddition, {"A.blend blend 1"}},
        {BlendingModeSubstraction, {"A.blend blend 3"}}, {BlendingModeMultiply, {"A.blend blend 2"}},
        {BlendingModeMaximum, {"A.blend blend 5"}},      {BlendingModeMinimum, {"A.blend blend 4"}},
        {6, {}},                                         {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blending);
        log().clear();
        Pavo::Cell cell = MakeCell(&still);
        cell.GetParams().blendingMode = c.blending;
        PostCell(0, cell, false, false, true, kChangeBlendingMode);
        Frame();
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(PVGraphTest, PlayModeGoesToTheDecksCurrentMovie)
{
    // The play mode goes to whatever the deck's source reports as its current visual, so the movie
    // is put there directly, without an event.
    elements.sources[1]->current = &movie;
    struct Case {
        std::int32_t mode;
        PlayMode expected;
    };
    // 7 and -1 name no play mode. After each of them the movie is in the mode of the case before
    // it: once after 7, loop after -1.
    for (const Case& c : {Case{PlayModePingPong, PlayModePingPong}, Case{PlayModeOnce, PlayModeOnce},
                          Case{7, PlayModeOnce}, Case{PlayModeLoop, PlayModeLoop}, Case{-1, PlayModeLoop}}) {
        SCOPED_TRACE(c.mode);
        Pavo::Cell cell = MakeCell(&still);  // the cell's visual does not count
        cell.GetParams().playMode = c.mode;
        PostCell(1, cell, false, false, true, kChangePlayMode);
        Frame();
        EXPECT_EQ(movie.GetPlayMode(), c.expected);
    }
    // A deck showing a still has no play mode to take, whatever the cell holds.
    elements.sources[1]->current = &still;
    PostCell(1, MakeCell(&movie), false, false, true, kChangePlayMode);
    Frame();
    // The posted cell holds this very movie and asks for ping-pong. The mode is still the loop
    // from the last case, so the cell's own visual was not used.
    EXPECT_EQ(movie.GetPlayMode(), PlayModeLoop);
}

TEST_F(PVGraphTest, BlenderPositionsFollowTheDecksAndTheCrossfader)
{
    struct Case {
        bool deckA, deckB, maskOnA;
        float blender0, blender1;
    };
    // With no deck playing both blenders stay at 0, and the mask setting does not matter. As soon
    // as one deck plays, blender 1 follows the crossfader, here 0.7. Blender 0 goes to 1 when deck
    // B plays, but with deck A alone only if the mask is on A.
    const Case cases[] = {
        {false, false, false, 0.0f, 0.0f}, {false, false, true, 0.0f, 0.0f}, {true, false, false, 0.0f, 0.7f},
        {true, false, true, 1.0f, 0.7f},   {false, true, false, 1.0f, 0.7f}, {true, true, false, 1.0f, 0.7f},
    };
    room.Find("MXAB")->SetValue(0.7f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deckA << c.deckB << c.maskOnA);
        // The decks are filled and emptied without any event, and the preference changes between
        // frames, so the positions have to be worked out anew in every frame.
        elements.sources[0]->current = c.deckA ? &still : nullptr;
        elements.sources[1]->current = c.deckB ? &otherStill : nullptr;
        SetMaskOnA(c.maskOnA);
        Frame();
        EXPECT_EQ(elements.blenders[0]->GetPosition(), c.blender0);
        EXPECT_EQ(elements.blenders[1]->GetPosition(), c.blender1);
    }
}

TEST_F(PVGraphTest, OutputsShowWhatReachesThem)
{
    // The textures have no content; they are told apart by address alone.
    GPU::Texture2D background{nullptr}, deckA{nullptr}, deckB{nullptr};
    elements.background->lends = &background;
    // Lending a texture does not make a deck count as playing: the source's current visual is
    // still null. So the previews show the deck pictures while the mix below leaves them out.
    elements.sources[0]->lends = &deckA;
    elements.sources[1]->lends = &deckB;
    Frame();
    EXPECT_EQ(graph->GetPreviewTexture(0), &deckA);
    EXPECT_EQ(graph->GetPreviewTexture(1), &deckB);
    // There are two decks, so an index past them gives no texture.
    EXPECT_EQ(graph->GetPreviewTexture(2), nullptr);
    // Both decks empty: both blenders at 0, the background through the mix.
    EXPECT_EQ(graph->GetMainOutTexture(), &background);
}

} // namespace
