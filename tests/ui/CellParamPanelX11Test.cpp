// The cell parameter panel made by the layout loader with its children: what
// it enables and shows for each kind of cell, GPU level and effect, what
// each of its controls hands on with which change bits (to a recording sink),
// and, end to end with the application object, that selecting a cell is no
// edit while a real click on a blend button is one.
#include "CellWindowFixture.h"
#include "TestLayout.h"

#include "tests/support/FakeMoviePlayer.h"
#include "tests/support/GatedProjectLoad.h"
#include "tests/support/HeldStillDecodes.h"
#include "tests/support/PassThroughEffect.h"
#include "sources/stills/ImageSource.h"
#include "ui/panel/CellParamPanel.h"
#include "ui/HelpText.h"
#include "ui/InformationManager.h"
#include "ui/panel/PVMaskingControl.h"
#include "ui/panel/PVPlaybackControl.h"
#include "ui/controls/VexRotaryButton.h"
#include "ui/VexSkinPictures.h"
#include "ui/controls/VexStaticBitmap.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Loads a small layout through the wxWidgets XRC loader, so the panel and its controls are made
// the way a layout file makes them, and then drives the panel through events. SetUp builds frame,
// panel, button skins and one cell. Most tests then call InitRecording, which puts a sink on the
// panel, and Show, which makes a cell current and updates the panel. An edit runs from a control's
// event through the panel to the sink, which records it in calls and stores it in the cell. One
// test leaves the sink out, so the edit reaches the application object.
constexpr unsigned long kOn = 0x10C020;
// Colour() reads these as 0xRRGGBB: 0x2030B0 gives red 0x20, green 0x30 and blue 0xB0. The two
// must differ, because the click test tells a lit button from an unlit one by a single pixel.
constexpr unsigned long kOff = 0x2030B0;

// The order is the meaning: the index of a name is the blendingMode its button stands for.
// ID_CP_BLENDING_ADD at index 1 sends 1, and a cell with mode 3 lights ID_CP_BLENDING_MULT.
// Reordering the names breaks the loops that compare GetState() with i == mode.
const char* const kBlendIds[] = {"ID_CP_BLENDING_MIX", "ID_CP_BLENDING_ADD", "ID_CP_BLENDING_SUB",
                                 "ID_CP_BLENDING_MULT", "ID_CP_BLENDING_MAX", "ID_CP_BLENDING_MIN"};
// Indexed by maskingMode: 0 is none, 1 luma, 2 chroma.
const char* const kMaskIds[] = {"ID_CP_MASKING_NONE", "ID_CP_MASKING_LUMA", "ID_CP_MASKING_CHROMA"};
// Indexed by playMode: 0 is once, 1 loop, 2 pong.
const char* const kPlayIds[] = {"ID_CP_PLAYMODE_ONCE", "ID_CP_PLAYMODE_LOOP", "ID_CP_PLAYMODE_PONG"};

// Writes one XRC element. Nothing is escaped, so the name must be plain text and extra must be
// well-formed XML; it goes in as it is after the size.
std::string Object(const char* cls, const char* name, int x, int y, int w, int h, const std::string& extra = "")
{
    std::ostringstream text;
    text << "<object class=\"" << cls << "\" name=\"" << name << "\"><pos>" << x << "," << y << "</pos><size>" << w
         << "," << h << "</size>" << extra << "</object>\n";
    return text.str();
}

std::string Layout()
{
    std::string children;
    const auto label = [&](const char* name, int x, int y) {
        children += Object("wxStaticText", name, x, y, 90, 14, "<label>layout</label>");
    };
    // The array arrives as a pointer, so count must match its length by hand. Buttons are 24 wide
    // at steps of 30: the sixth starts at 100 + 30 * 5 = 250 and ends at 274, still inside the 300
    // wide panel.
    const auto row = [&](const char* const* ids, int count, int y) {
        for (int i = 0; i < count; ++i)
            children += Object("VexToggleButton", ids[i], 100 + 30 * i, y, 24, 16);
    };
    children += Object("VexStaticBitmap", "ID_CP_PREVIEW", 0, 0, 64, 48);
    label("ID_CP_BLENDING_LABEL", 0, 60);
    row(kBlendIds, 6, 60);
    label("ID_CP_MASKING_LABEL", 0, 80);
    row(kMaskIds, 3, 80);
    label("ID_CP_MASKING_PTEXT", 200, 80);
    children += Object("PVMaskingControl", "ID_CP_MASKING", 0, 100, 200, 30);
    label("ID_CP_PLAYMODE_LABEL", 0, 140);
    row(kPlayIds, 3, 140);
    label("ID_CP_EFFECT_NAME", 0, 160);
    label("ID_CP_EFFECT_PARAM1_NAME", 0, 180);
    children += Object("VexRotaryButton", "ID_CP_EFFECT_PARAM1", 100, 180, 24, 24);
    label("ID_CP_EFFECT_PARAM2_NAME", 0, 210);
    children += Object("VexRotaryButton", "ID_CP_EFFECT_PARAM2", 100, 210, 24, 24);
    children += Object("VexStaticBitmap", "ID_CP_EFFECT_ICON", 140, 180, 24, 24);
    children += Object("PVPlaybackControl", "ID_CP_SEGMENT", 0, 240, 200, 20);
    label("ID_CP_TEXT_LABEL", 0, 270);
    children += Object("wxTextCtrl", "ID_CP_TEXT", 100, 270, 100, 24);
    // The subclass attribute makes the XRC loader create a CellParamPanel while its handler for
    // wxScrolledWindow reads the element. The controls are direct children of the panel, so their
    // command events climb to it.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxScrolledWindow" name="ID_CP_PANEL" subclass="CellParamPanel">
    <pos>0,0</pos>
    <size>300,300</size>
)" + children + R"(  </object>
</resource>
)";
}

// A movie, or a Flash movie taking text, with the fixture's thumbnail.
class PanelMovie : public FakeMoviePlayer {
public:
    // The thumbnail is borrowed: the fixture owns the buffer and must outlive the movie's use.
    PanelMovie(VisualKind kind, bool text, PixelBuffer* thumbnail) : m_kind(kind), m_text(text), m_thumbnail(thumbnail) {}
    VisualKind GetKind() const override { return m_kind; }
    bool AcceptsText() override { return m_text; }
    PixelBuffer* GetThumbnailFrame() override { return m_thumbnail; }

private:
    VisualKind m_kind;
    bool m_text;
    PixelBuffer* m_thumbnail;
};

// An effect that names only its first parameter.
class OneParameterEffect : public PassThroughEffect {
public:
    // The second name is null and the count is 1, so a panel showing this effect must leave the
    // second parameter disabled with the label "--", while the first shows "Level".
    OneParameterEffect() : PassThroughEffect(L"Single") {}
    int GetParameterCount() override { return 1; }
    const wchar_t* GetParameterName(int index) override { return index == 0 ? L"Level" : nullptr; }
};

// One edit as the sink received it. The parameters are held by value, so later edits to the cell
// leave earlier records as they were; the knob test compares three records in a row.
struct SinkCall {
    Pavo::Cell* cell;
    CellParams params;
    CellParamsChange changes;
};

// Holds what the tests share. The panel is a child of the frame and goes with it, so the plain
// pointer is never deleted here. The layout's file name is kept because TearDown must unload the
// resource under the name it was loaded from.
struct CellParamPanelTest : CellWindowFixture {
    void SetUp() override
    {
        CellWindowFixture::SetUp();
        // Dropped here and again in TearDown, so that pictures held by the singleton do not carry
        // over from one test to the next, each of which adds its own.
        DeleteSingleton<VexSkinPictures>();
        ASSERT_TRUE(skin.AddPicture("buttons/mode-on.jpg", 24, 16, Colour(kOn)));
        ASSERT_TRUE(skin.AddPicture("buttons/mode-off.jpg", 24, 16, Colour(kOff)));
        ASSERT_TRUE(skin.AddPicture("buttons/modes-empty.jpg", 24, 16, Colour(0x808080)));
        layoutFile = skin.File("panel.xrc");
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // on disk before LoadTestLayout reads it. A named stream would need closing first.
        std::ofstream(layoutFile) << Layout();
        ASSERT_TRUE(LoadTestLayout(layoutFile));
        // The loader is asked for the class written in the layout, not for the subclass. If the
        // subclass was not created, wxDynamicCast gives null and the assertion below stops the
        // test.
        panel = wxDynamicCast(wxXmlResource::Get()->LoadObject(frame, "ID_CP_PANEL", "wxScrolledWindow"),
                              CellParamPanel);
        ASSERT_NE(panel, nullptr);
        // What the main window does with the panel's buttons.
        for (const auto& ids : {std::vector<const char*>(std::begin(kBlendIds), std::end(kBlendIds)),
                                std::vector<const char*>(std::begin(kMaskIds), std::end(kMaskIds)),
                                std::vector<const char*>(std::begin(kPlayIds), std::end(kPlayIds))})
            for (const char* id : ids)
                Find<VexToggleButton>(id)->LoadSkin(Path(L"bitmap:buttons/"), L"mode", 19);
        cell = ShownCell(0, 0);
        still.thumbnail = thumbnail.get();
        // Makes room for the whole 300 x 300 panel, as the frame starts out only 320 x 200. The
        // real click needs its button on screen.
        frame->SetClientSize(320, 320);
    }
    void TearDown() override
    {
        app->SetCurrentCell(nullptr);
        // The base class destroys the frame and pumps pending events, which is when wxWidgets
        // deletes a destroyed frame. The panel and its buttons are therefore gone before the
        // layout is unloaded and the skin pictures are dropped.
        CellWindowFixture::TearDown();
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
        DeleteSingleton<VexSkinPictures>();
    }

    // Searches all descendants of the frame. A missing control or one of another class is reported
    // with its id, but null is still returned, since an ASSERT macro cannot be used in a function
    // that returns a value.
    template <class T> T* Find(const char* id)
    {
        T* window = wxDynamicCast(frame->FindWindow(XRCID(id)), T);
        EXPECT_NE(window, nullptr) << id;
        return window;
    }
    std::wstring Label(const char* id) { return Find<wxStaticText>(id)->GetLabel().ToStdWstring(); }
    // The panel on a recording sink that also stores what it is given.
    void InitRecording()
    {
        panel->Init(frame);
        // Storing the parameters in the cell matters as much as recording them: the next edit then
        // starts from the result of the last one, which lets a test check that several edits add
        // up.
        panel->SetSink([this](Pavo::Cell* target, const CellParams& params, CellParamsChange changes) {
            calls.push_back({target, params, changes});
            target->SetParams(params);
        });
    }
    // Update takes no cell, so the cell must be made current before it is called.
    void Show(Pavo::Cell* shown)
    {
        app->SetCurrentCell(shown);
        panel->Update();
    }
    // What is enabled, in a fixed order; a group counts when all of it is,
    // and shows with "?" when only part of it is.
    std::string Enabled()
    {
        struct Group {
            const char* name;
            std::vector<const char*> ids;
        };
        // The order here is the order of words in the expected strings. Every id must exist in the
        // layout, as the lookup below is not checked for null. The effect icon and the masking
        // text label are in no group, so their enabled state is not tested.
        const Group groups[] = {
            {"preview", {"ID_CP_PREVIEW"}},
            {"blend", {"ID_CP_BLENDING_LABEL", "ID_CP_BLENDING_MIX", "ID_CP_BLENDING_ADD", "ID_CP_BLENDING_SUB",
                       "ID_CP_BLENDING_MULT", "ID_CP_BLENDING_MAX", "ID_CP_BLENDING_MIN"}},
            {"text", {"ID_CP_TEXT"}},
            {"mask", {"ID_CP_MASKING_LABEL", "ID_CP_MASKING_NONE", "ID_CP_MASKING_LUMA", "ID_CP_MASKING_CHROMA"}},
            {"editor", {"ID_CP_MASKING"}},
            {"play", {"ID_CP_PLAYMODE_LABEL", "ID_CP_PLAYMODE_ONCE", "ID_CP_PLAYMODE_LOOP", "ID_CP_PLAYMODE_PONG"}},
            {"segment", {"ID_CP_SEGMENT"}},
            {"name", {"ID_CP_EFFECT_NAME"}},
            {"p1", {"ID_CP_EFFECT_PARAM1_NAME", "ID_CP_EFFECT_PARAM1"}},
            {"p2", {"ID_CP_EFFECT_PARAM2_NAME", "ID_CP_EFFECT_PARAM2"}},
        };
        std::string text;
        for (const Group& group : groups) {
            std::size_t on = 0;
            // IsThisEnabled asks for the control's own flag. IsEnabled would also be false when a
            // parent is disabled and would hide what the panel did to each control.
            for (const char* id : group.ids)
                on += frame->FindWindow(XRCID(id))->IsThisEnabled() ? 1 : 0;
            if (on == 0)
                continue;
            // With four of the seven blend controls on, the word is "blend?"; with all seven it is
            // "blend". A group with none on was skipped above, so an empty result means that
            // nothing listed is enabled.
            text += (text.empty() ? "" : " ") + std::string(group.name) + (on == group.ids.size() ? "" : "?");
        }
        return text;
    }
    // Sends the control's toggle command as its click does.
    void Toggle(const char* id)
    {
        VexToggleButton* button = Find<VexToggleButton>(id);
        // The press alone is sent, with no release: the tests expect exactly one sink call from
        // it.
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        button->GetEventHandler()->ProcessEvent(down);
    }
    void Scroll(const char* id, wxEventType type = wxEVT_SCROLL_THUMBTRACK)
    {
        wxWindow* control = frame->FindWindow(XRCID(id));
        // The position is 0 whatever the control holds, so the panel has to read the value from
        // the control itself. A test therefore sets the value first: knob 0.42, then Scroll, then
        // 0.42 expected in the sink. Being a command event, it climbs from the control to its
        // parent.
        wxScrollEvent event(type, control->GetId(), 0);
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }

    std::string layoutFile;
    CellParamPanel* panel = nullptr;
    Pavo::Cell* cell = nullptr;
    FakeVisualSource still;
    std::vector<SinkCall> calls;
};

TEST_F(CellParamPanelTest, ShowingACellEnablesWhatItsVisualGpuLevelAndEffectAllow)
{
    PanelMovie movie(VisualKindMovie, false, thumbnail.get());
    PanelMovie flash(VisualKindFlash, true, thumbnail.get());
    PassThroughEffect plain(L"Plain");
    OneParameterEffect single;
    // A separate cell for the row without a visual. The loop sets visuals but takes none away, so
    // the shared cell could still hold one from an earlier row.
    Pavo::Cell bare;

    // The values index the visuals array in the loop, and those of Fx the effects array, so enum
    // and array must change together. A null entry there means nothing to set.
    enum Visual { kNoCell, kNoVisual, kStill, kMovie, kFlash };
    enum Fx { kNoEffect, kNone, kOne, kTwo };
    // Labels and the mask editor's mode: null and -1 where nothing is set.
    struct Row {
        Visual visual;
        int level;
        Fx effect;
        std::int32_t masking;
        const char* enabled;
        // A null label is skipped, whereas an empty string demands an empty label. The row without
        // a cell leaves the effect labels open; the next test checks them.
        const wchar_t* labels[6]; // blend, mask, play, effect, parameter 1, parameter 2
        // In the rows that check it, masking mode 1 gives editor mode 1, masking mode 2 gives 3
        // and masking mode 0 gives 4. The numbers differ, so a masking mode cannot be compared
        // with the editor's mode directly.
        int editorMode;
    };
    // The two movie rows differ only in GPU level, and so do the two Flash rows: going from 2 to 1
    // takes away the masking buttons and empties their label, while blending, play mode and
    // segment stay. The first Flash row has masking buttons but no editor because its masking mode
    // is 0.
    const Row rows[] = {
        {kNoCell, 2, kTwo, 1, "", {L"", L"", L"", nullptr, nullptr, nullptr}, -1},
        {kNoVisual, 2, kTwo, 1, "preview name p1 p2", {L"", L"", L"", L"Wobble", L"Amount", L"Speed"}, 1},
        {kStill, 2, kTwo, 1, "preview blend mask editor name p1 p2",
         {L"Addition", L"Luminance", L"", L"Wobble", L"Amount", L"Speed"}, 1},
        {kStill, 1, kTwo, 2, "preview blend name p1 p2", {L"Addition", L"", L"", L"Wobble", L"Amount", L"Speed"}, -1},
        {kMovie, 2, kTwo, 2, "preview blend mask editor play segment name p1 p2",
         {L"Addition", L"Chrominance", L"Ping Pong", L"Wobble", L"Amount", L"Speed"}, 3},
        {kMovie, 1, kTwo, 2, "preview blend play segment name p1 p2",
         {L"Addition", L"", L"Ping Pong", L"Wobble", L"Amount", L"Speed"}, -1},
        {kFlash, 2, kTwo, 0, "preview blend text mask play segment name p1 p2",
         {L"Addition", L"None", L"Ping Pong", L"Wobble", L"Amount", L"Speed"}, 4},
        {kFlash, 1, kTwo, 0, "preview blend text play segment name p1 p2",
         {L"Addition", L"", L"Ping Pong", L"Wobble", L"Amount", L"Speed"}, -1},
        {kStill, 2, kNoEffect, 1, "preview blend mask editor", {L"Addition", L"Luminance", L"", L"--", L"--", L"--"}, 1},
        {kStill, 2, kNone, 1, "preview blend mask editor name", {L"Addition", L"Luminance", L"", L"Plain", L"--", L"--"}, 1},
        {kMovie, 2, kOne, 1, "preview blend mask editor play segment name p1",
         {L"Addition", L"Luminance", L"Ping Pong", L"Single", L"Level", L"--"}, 1},
    };
    InitRecording();
    const char* const labelIds[] = {"ID_CP_BLENDING_LABEL", "ID_CP_MASKING_LABEL",    "ID_CP_PLAYMODE_LABEL",
                                    "ID_CP_EFFECT_NAME",    "ID_CP_EFFECT_PARAM1_NAME", "ID_CP_EFFECT_PARAM2_NAME"};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "visual " << row.visual << ", level " << row.level << ", effect "
                                        << row.effect);
        // Level, visual, effect and parameters must all be set before Show, which makes the only
        // panel update of the row.
        GPULevelService::GetInstance()->ForceLevel(row.level);
        Pavo::Cell* shown = row.visual == kNoVisual ? &bare : cell;
        VisualSource* visuals[] = {nullptr, nullptr, &still, &movie, &flash};
        if (visuals[row.visual])
            shown->SetVisual(visuals[row.visual]);
        Effect* effects[] = {nullptr, &plain, &single, effect};
        // The cell is reused from row to row, so a row without an effect has to clear the one left
        // by the row before.
        if (effects[row.effect])
            shown->SetEffect(effects[row.effect]);
        else
            shown->ClearEffect();
        CellParams params;
        // The modes are set even where they do not apply. An empty label then shows that the panel
        // held back a stored mode: play mode 2 reads "Ping Pong" for a movie but "" for a still.
        params.blendingMode = 1;
        params.maskingMode = row.masking;
        params.playMode = 2;
        params.fxParam1 = 0.3f;
        params.fxParam2 = 0.7f;
        shown->SetParams(params);
        // In the row without a cell, the shared cell has still been filled in above, so anything
        // enabled would show that the panel had used a cell that is not current.
        Show(row.visual == kNoCell ? nullptr : shown);

        EXPECT_EQ(Enabled(), row.enabled);
        for (int i = 0; i < 6; ++i)
            if (row.labels[i]) {
                EXPECT_EQ(Label(labelIds[i]), row.labels[i]) << labelIds[i];
            }
        if (row.editorMode >= 0) {
            EXPECT_EQ(Find<PVMaskingControl>("ID_CP_MASKING")->GetMode(), row.editorMode);
        }
    }
    EXPECT_TRUE(calls.empty()) << "showing a cell edits nothing";
}

TEST_F(CellParamPanelTest, AShownCellSetsTheButtonsKnobsEditorsTextAndPictures)
{
    PanelMovie movie(VisualKindFlash, true, thumbnail.get());
    cell->SetVisual(&movie);
    cell->SetEffect(effect);
    CellParams params;
    params.blendingMode = 3;
    params.maskingMode = 2;
    params.maskCenter = 0.6f;
    params.maskWidth = 0.2f;
    params.maskSmooth = 0.05f;
    params.playMode = 0;
    params.fxParam1 = 0.3f;
    params.fxParam2 = 0.8f;
    params.startFrame = 0.25f;
    params.endFrame = 0.75f;
    params.text = L"Hello";
    cell->SetParams(params);
    InitRecording();
    Show(cell);

    // Checks each button of the group, not just the lit one, so a second button left on would fail
    // as well.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Find<VexToggleButton>(kBlendIds[i])->GetState(), i == 3) << kBlendIds[i];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Find<VexToggleButton>(kMaskIds[i])->GetState(), i == 2) << kMaskIds[i];
        EXPECT_EQ(Find<VexToggleButton>(kPlayIds[i])->GetState(), i == 0) << kPlayIds[i];
    }
    auto* editor = Find<PVMaskingControl>("ID_CP_MASKING");
    EXPECT_FLOAT_EQ(editor->GetCentre(), 0.6f);
    EXPECT_FLOAT_EQ(editor->GetWidth(), 0.2f);
    EXPECT_FLOAT_EQ(editor->GetSmoothness(), 0.05f);
    EXPECT_FLOAT_EQ(Find<PVPlaybackControl>("ID_CP_SEGMENT")->GetBegin(), 0.25f);
    EXPECT_FLOAT_EQ(Find<PVPlaybackControl>("ID_CP_SEGMENT")->GetEnd(), 0.75f);
    EXPECT_FLOAT_EQ(Find<VexRotaryButton>("ID_CP_EFFECT_PARAM1")->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(Find<VexRotaryButton>("ID_CP_EFFECT_PARAM2")->GetValue(), 0.8f);
    EXPECT_EQ(Find<VexRotaryButton>("ID_CP_EFFECT_PARAM1")->GetTopic(), 30);
    EXPECT_EQ(Find<wxTextCtrl>("ID_CP_TEXT")->GetValue(), "Hello");
    EXPECT_NE(Find<VexStaticBitmap>("ID_CP_PREVIEW")->GetBitmap(), nullptr);
    // Compares pointers: the icon must be the very bitmap the effect returns. The preview above is
    // only checked for being there.
    EXPECT_EQ(Find<VexStaticBitmap>("ID_CP_EFFECT_ICON")->GetBitmap(), effect->GetBitmap(1));
    EXPECT_TRUE(calls.empty());

    // Without a cell (a project opened leaves none selected) nothing of the
    // cell stays: labels, preview, modes, text and effect go.
    Show(nullptr);
    EXPECT_EQ(Label("ID_CP_BLENDING_LABEL"), L"");
    EXPECT_EQ(Label("ID_CP_MASKING_LABEL"), L"");
    EXPECT_EQ(Label("ID_CP_PLAYMODE_LABEL"), L"");
    EXPECT_EQ(Find<VexStaticBitmap>("ID_CP_PREVIEW")->GetBitmap(), nullptr);
    for (const char* id : kBlendIds)
        EXPECT_FALSE(Find<VexToggleButton>(id)->GetState()) << id;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Find<VexToggleButton>(kMaskIds[i])->GetState()) << kMaskIds[i];
        EXPECT_FALSE(Find<VexToggleButton>(kPlayIds[i])->GetState()) << kPlayIds[i];
    }
    // Setting a wxTextCtrl's value sends the same text event as typing does. Clearing it here must
    // not reach the sink as an edit, which the last check of this test covers.
    EXPECT_EQ(Find<wxTextCtrl>("ID_CP_TEXT")->GetValue(), "");
    EXPECT_EQ(Label("ID_CP_EFFECT_NAME"), L"--");
    EXPECT_EQ(Label("ID_CP_EFFECT_PARAM1_NAME"), L"--");
    EXPECT_EQ(Label("ID_CP_EFFECT_PARAM2_NAME"), L"--");
    EXPECT_EQ(Find<VexStaticBitmap>("ID_CP_EFFECT_ICON")->GetBitmap(), nullptr);
    EXPECT_EQ(Enabled(), "");
    EXPECT_TRUE(calls.empty()) << "showing no cell edits nothing";
}

// The rows run in order on one cell, and each edit builds on those before it. Moving a row can
// change what the checks after the loop should expect.
TEST_F(CellParamPanelTest, EachControlHandsOnItsFieldsWithItsChangeBits)
{
    PanelMovie movie(VisualKindFlash, true, thumbnail.get());
    cell->SetVisual(&movie);
    cell->SetEffect(effect);
    InitRecording();
    Show(cell);
    auto* editor = Find<PVMaskingControl>("ID_CP_MASKING");
    auto* segment = Find<PVPlaybackControl>("ID_CP_SEGMENT");
    auto* knob1 = Find<VexRotaryButton>("ID_CP_EFFECT_PARAM1");
    auto* knob2 = Find<VexRotaryButton>("ID_CP_EFFECT_PARAM2");

    // act works the control, bits is the exact change mask expected, and holds looks at the fields
    // that the edit should have set.
    struct Row {
        const char* what;
        std::function<void()> act;
        CellParamsChange bits;
        std::function<bool(const CellParams&)> holds;
    };
    // Change bits and fields do not pair off one to one. The mask range sends three fields under
    // three bits, 0x38 = 0x08 | 0x10 | 0x20, while the segment sends its start and end under the
    // single bit 0x200.
    const Row rows[] = {
        {"play mode", [&] { Toggle("ID_CP_PLAYMODE_PONG"); }, 0x1, [](const CellParams& p) { return p.playMode == 2; }},
        {"blend", [&] { Toggle("ID_CP_BLENDING_ADD"); }, 0x2, [](const CellParams& p) { return p.blendingMode == 1; }},
        // The active button stays on and sends its mode again.
        {"blend again", [&] { Toggle("ID_CP_BLENDING_ADD"); }, 0x2,
         [](const CellParams& p) { return p.blendingMode == 1; }},
        {"masking", [&] { Toggle("ID_CP_MASKING_CHROMA"); }, 0x4,
         [](const CellParams& p) { return p.maskingMode == 2; }},
        {"mask range",
         [&] {
             // The three setters must not report anything themselves: one call is expected for the
             // whole row, and it comes from the scroll event. The values are compared with ==, so
             // they have to pass through the panel unrounded.
             editor->SetCentre(0.4f);
             editor->SetWidth(0.3f);
             editor->SetSmoothness(0.1f);
             Scroll("ID_CP_MASKING");
         },
         0x38,
         [](const CellParams& p) { return p.maskCenter == 0.4f && p.maskWidth == 0.3f && p.maskSmooth == 0.1f; }},
        {"parameter 1",
         [&] {
             knob1->SetValue(0.42f, true);
             Scroll("ID_CP_EFFECT_PARAM1");
         },
         0x40, [](const CellParams& p) { return p.fxParam1 == 0.42f; }},
        {"parameter 2, another scroll type",
         [&] {
             // This row and the segment row send other scroll types than the default thumb track,
             // so a panel bound to that one type would fail here.
             knob2->SetValue(0.9f, true);
             Scroll("ID_CP_EFFECT_PARAM2", wxEVT_SCROLL_CHANGED);
         },
         0x80, [](const CellParams& p) { return p.fxParam2 == 0.9f; }},
        {"text", [&] { Find<wxTextCtrl>("ID_CP_TEXT")->SetValue("typed"); }, 0x100,
         [](const CellParams& p) { return p.text == L"typed"; }},
        {"segment",
         [&] {
             segment->SetBegin(0.1f);
             segment->SetEnd(0.6f);
             Scroll("ID_CP_SEGMENT", wxEVT_SCROLL_THUMBRELEASE);
         },
         0x200, [](const CellParams& p) { return p.startFrame == 0.1f && p.endFrame == 0.6f; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        calls.clear();
        row.act();
        // Fatal on purpose: the lines below read calls[0], which must exist.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].cell, cell);
        EXPECT_EQ(calls[0].changes, row.bits);
        EXPECT_TRUE(row.holds(calls[0].params));
    }
    // Every edit kept the others.
    EXPECT_EQ(cell->GetParams().playMode, 2);
    // The play mode was set by the first row and the masking mode by the fourth. The sink stores
    // the whole parameter set each time, so an edit sent from an outdated copy would have undone
    // them.
    EXPECT_EQ(cell->GetParams().maskingMode, 2);
    EXPECT_EQ(Label("ID_CP_BLENDING_LABEL"), L"Addition");
    EXPECT_EQ(Label("ID_CP_PLAYMODE_LABEL"), L"Ping Pong");
    EXPECT_EQ(Label("ID_CP_MASKING_LABEL"), L"Chrominance");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Find<VexToggleButton>(kBlendIds[i])->GetState(), i == 1) << kBlendIds[i];
    EXPECT_TRUE(editor->IsThisEnabled());
    EXPECT_EQ(editor->GetMode(), 3);

    // No keying: the editor is off and told so.
    Toggle("ID_CP_MASKING_NONE");
    EXPECT_EQ(cell->GetParams().maskingMode, 0);
    EXPECT_FALSE(editor->IsThisEnabled());
    EXPECT_EQ(editor->GetMode(), 4);
    EXPECT_EQ(Label("ID_CP_MASKING_LABEL"), L"None");
    EXPECT_TRUE(Find<VexToggleButton>("ID_CP_MASKING_NONE")->GetState());
    EXPECT_FALSE(Find<VexToggleButton>("ID_CP_MASKING_CHROMA")->GetState());
}

TEST_F(CellParamPanelTest, AKnobDraggedThreeStepsStoresTheThirdValue)
{
    cell->SetVisual(&still);
    cell->SetEffect(effect);
    InitRecording();
    Show(cell);
    frame->Show();
    auto* knob = Find<VexRotaryButton>("ID_CP_EFFECT_PARAM1");
    ASSERT_TRUE(PumpUntil([&] { return knob->IsShownOnScreen(); }));
    calls.clear();
    const auto send = [&](wxEventType type, int y) {
        wxMouseEvent event(type);
        event.m_x = 10;
        event.m_y = y;
        event.SetEventObject(knob);
        knob->GetEventHandler()->ProcessEvent(event);
    };
    // The pointer goes up from y 12 in steps of 4, to 8, 4 and 0. Each motion must give one call,
    // while press and release give none, hence three calls in all.
    send(wxEVT_LEFT_DOWN, 12);
    for (int y : {8, 4, 0})
        send(wxEVT_MOTION, y);
    send(wxEVT_LEFT_UP, 0);
    ASSERT_EQ(calls.size(), 3u);
    for (const SinkCall& call : calls)
        EXPECT_EQ(call.changes, 0x40u);
    // Strictly rising values show that each call carries the knob's new position. A call that
    // lagged one step behind, or a panel that reset the knob between steps, would fail here or in
    // the comparisons with GetValue() below.
    EXPECT_LT(calls[0].params.fxParam1, calls[1].params.fxParam1);
    EXPECT_LT(calls[1].params.fxParam1, calls[2].params.fxParam1);
    EXPECT_FLOAT_EQ(calls[2].params.fxParam1, knob->GetValue());
    EXPECT_FLOAT_EQ(cell->GetParams().fxParam1, knob->GetValue());
}

TEST_F(CellParamPanelTest, WithoutACellOrDuringALoadNothingIsEdited)
{
    cell->SetVisual(&still);
    InitRecording();
    Show(nullptr);
    // The event goes straight to the button's handler, which a disabled window does not prevent.
    // What is tested is thus that no edit is made, not that the toolkit blocks the input.
    Toggle("ID_CP_BLENDING_ADD");
    Scroll("ID_CP_SEGMENT");
    EXPECT_TRUE(calls.empty());

    Show(cell);
    GatedProjectLoad load(dir.File("show.pavo"));
    ASSERT_TRUE(load.Start());
    // The cell is still the current one; the running load alone must turn everything off.
    panel->Update();
    EXPECT_EQ(Enabled(), "");
    Toggle("ID_CP_BLENDING_ADD");
    Find<wxTextCtrl>("ID_CP_TEXT")->SetValue("typed");
    EXPECT_TRUE(calls.empty());
}

TEST_F(CellParamPanelTest, ThePointerOverThePanelShowsItsHelpText)
{
    struct Zone : InformationDisplay {
        void SetText(const std::wstring& text) override { shown = text; }
        // Starts with a text that neither step should leave behind, so both the help text and the
        // later empty text must really have been written.
        std::wstring shown = L"before";
    } zone;
    InformationManager::GetInstance()->SetZone(&zone);
    panel->Init(frame);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    panel->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(zone.shown, HelpText(15));
    // Needed beside the comparison above, which would also hold if both texts were empty.
    EXPECT_FALSE(zone.shown.empty());
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    panel->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(zone.shown, L"");
    // The manager is a singleton and outlives this local zone, so its pointer is cleared before
    // the function ends. The checks above are EXPECTs, which do not return early and skip this.
    InformationManager::GetInstance()->SetZone(nullptr);
}

// End to end, through the application object to the cell.
TEST_F(CellParamPanelTest, SelectingIsNoEditAndARealClickOnABlendButtonIs)
{
    ASSERT_TRUE(app->SetCellVisual(cell, Picture("a.jpg").c_str()));
    // Clears the flag after the visual is set, so that a modified state seen later can only come
    // from the selection or the click.
    app->ClearModified();
    // No sink is set here, so the panel's own route to the application object is the one under
    // test.
    panel->Init(frame);
    frame->Show();
    Show(cell);
    // Selecting fills the buttons and the text field, and a filled text field sends a text event.
    // The flag must stay clear all the same.
    EXPECT_FALSE(app->IsModified());
    EXPECT_EQ(Find<wxTextCtrl>("ID_CP_TEXT")->GetValue(), "Pavo");

    auto* add = Find<VexToggleButton>("ID_CP_BLENDING_ADD");
    // Waits for the button to be painted, not just shown. The point (12, 8) is the middle of the
    // 24 x 16 button.
    ASSERT_TRUE(PumpUntil([&] { return add->IsShownOnScreen() && ShownPixel(add, 12, 8) == kOff; }));
    // Moves the real pointer, so the click comes back through the X server and the event loop. Its
    // effect has to be waited for with PumpUntil and cannot be checked right after the call.
    wxUIActionSimulator pointer;
    pointer.MouseMove(add->ClientToScreen(wxPoint(12, 8)));
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return cell->GetParams().blendingMode == 1; }));
    EXPECT_TRUE(app->IsModified());
    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(add, 12, 8) == kOn; }));
    EXPECT_EQ(ShownPixel(Find<VexToggleButton>("ID_CP_BLENDING_MIX"), 12, 8), kOff);
    EXPECT_EQ(Label("ID_CP_BLENDING_LABEL"), L"Addition");
}

// The current cell's still is decoded beside the window: the panel shows the
// cell at once and its preview once the picture is there; a cell no longer
// shown by then is not shown again.
TEST_F(CellParamPanelTest, AStillStillDecodingIsPreviewedOnceItsPictureIsThere)
{
    const std::string file = dir.File("media/large.png");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    ASSERT_TRUE(WritePicture(file, 40, 30, wxBITMAP_TYPE_PNG, {255, 0, 0}));
    ImageSource picture(Path(wxString::FromUTF8(file).ToStdWstring()), MediaPng);
    ImageSource other(Path(wxString::FromUTF8(file).ToStdWstring()), MediaPng);
    // The cell lets go of the pictures before they go.
    const std::unique_ptr<Pavo::Cell, void (*)(Pavo::Cell*)> letGo(cell, [](Pavo::Cell* shown) { shown->ClearVisual(); });
    // Must be in place before the picture is opened, so that the decode is still held while the
    // panel is first shown.
    HeldStillDecodes held;
    ASSERT_TRUE(picture.OpenIfNeeded());
    // If the decode had already ended, an empty preview below would say nothing about waiting.
    ASSERT_TRUE(picture.IsDecodingAside());
    cell->SetVisual(&picture);
    InitRecording();
    Show(cell);
    EXPECT_EQ(held.Overdue(), 0) << "the panel waited for the picture on the window's thread";
    EXPECT_EQ(Label("ID_CP_BLENDING_LABEL"), L"Copy");
    auto* preview = Find<VexStaticBitmap>("ID_CP_PREVIEW");
    EXPECT_EQ(preview->GetBitmap(), nullptr);

    held.LetGo();
    // No Update is called after the release: the preview has to appear from events alone.
    ASSERT_TRUE(PumpUntil([&] { return preview->GetBitmap() != nullptr; }));
    const wxImage shown = preview->GetBitmap()->ConvertToImage();
    EXPECT_EQ(shown.GetRed(shown.GetWidth() / 2, shown.GetHeight() / 2), 255);
    EXPECT_EQ(held.Overdue(), 0);

    // A cell left before its picture arrives: the arrival shows nothing.
    ASSERT_TRUE(other.OpenIfNeeded());
    cell->SetVisual(&other);
    Show(cell);
    // The cell now has the second picture, so the preview of the first must be gone while the new
    // one is decoding.
    EXPECT_EQ(preview->GetBitmap(), nullptr);
    Show(nullptr);
    held.LetGo();
    ASSERT_TRUE(PumpUntil([&] { return !other.IsDecodingAside(); }));
    // The decode has ended, but its notice may still be queued. Pumping the queue gives a late
    // arrival its chance to fill the preview, without which the last check would pass too easily.
    PumpPending();
    EXPECT_EQ(preview->GetBitmap(), nullptr);
}

} // namespace
