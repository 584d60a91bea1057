// A layout written by the test, made by the loader from the control class
// names in a shown frame, and played with the pointer: help texts in the
// information zone, a toggle pressed on screen reaching the frame and the
// channel's observers, and what the X server shows of the toggle and the sash.
#include "TestLayout.h"
#include "tests/ui/SkinFixture.h"

#include "tests/support/RecordingObserver.h"
#include "control/UIControllerSource.h"
#include "ui/window/PVSplitterWindow.h"
#include "ui/controls/VexButton.h"
#include "ui/VexControlHandlers.h"
#include "ui/window/VexInformationZone.h"
#include "ui/window/VexPanel.h"
#include "ui/controls/VexStaticBitmap.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/choice.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Same value as the splitter's `<bg>` in the layout below; the sash test compares screen pixels
// with it, so the two must change together.
constexpr unsigned long kSplitterColour = 0x2040A0;

// BUTTON_PICTURE is a placeholder that SetUp replaces with the path of a picture made for the
// test. The positions matter too: the tests point at coordinates inside these controls, and at a
// spot of the panel that they leave free.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxSplitterWindow" name="ID_SPLITTER" subclass="PVSplitterWindow">
    <orientation>vertical</orientation>
    <sashpos>300</sashpos>
    <bg>#2040A0</bg>
    <object class="wxPanel" name="ID_DECKA_PANEL" subclass="VexPanel">
      <bg>#F0F0F0</bg>
      <object class="VexToggleButton" name="ID_DECKA_LATCH">
        <pos>20,20</pos>
        <size>40,20</size>
      </object>
      <object class="VexStaticBitmap" name="ID_TRASH">
        <pos>20,60</pos>
        <size>40,30</size>
      </object>
      <object class="wxBitmapButton" name="ID_BUTTON" subclass="VexButton">
        <pos>20,110</pos>
        <bitmap>BUTTON_PICTURE</bitmap>
      </object>
    </object>
    <object class="wxTextCtrl" name="ID_INFO_ZONE" subclass="VexInformationZone">
      <style>wxTE_MULTILINE|wxTE_READONLY</style>
    </object>
  </object>
</resource>
)";

// Builds the layout in a shown frame and wires the controls to a channel source, an observer and
// the information manager. Tests start once the toggle's off picture is on screen, so pointer
// events have a painted window to land on.
struct SkinnedLayout : SkinFixture {
    void SetUp() override
    {
        SkinFixture::SetUp();
        // The same 40 by 20 as the toggle's `<size>` in the layout, so point (20, 10) is the
        // middle of the picture.
        AddTogglePictures(40, 20);
        ASSERT_TRUE(skin.AddPicture("button.png", 30, 20));
        layoutFile = skin.File("layout.xrc");
        std::string layout = kLayout;
        // 14 is the length of "BUTTON_PICTURE"; a renamed placeholder needs a new count.
        layout.replace(layout.find("BUTTON_PICTURE"), 14, skin.File("button.png"));
        // The temporary stream is closed at the end of this statement, so the layout is completely
        // on disk before it is loaded.
        std::ofstream(layoutFile) << layout;

        ASSERT_TRUE(LoadTestLayout(layoutFile));
        wxXmlResource* loader = wxXmlResource::Get();

        wxObject* made = loader->LoadObject(frame, "ID_SPLITTER", "wxSplitterWindow");
        // The cast gives null if the loader made a plain wxSplitterWindow instead of the subclass,
        // and the assertion then ends SetUp.
        splitter = wxDynamicCast(made, PVSplitterWindow);
        ASSERT_NE(splitter, nullptr);
        panel = wxDynamicCast(frame->FindWindow(XRCID("ID_DECKA_PANEL")), VexPanel);
        toggle = wxDynamicCast(frame->FindWindow(XRCID("ID_DECKA_LATCH")), VexToggleButton);
        trash = wxDynamicCast(frame->FindWindow(XRCID("ID_TRASH")), VexStaticBitmap);
        button = wxDynamicCast(frame->FindWindow(XRCID("ID_BUTTON")), VexButton);
        zone = wxDynamicCast(frame->FindWindow(XRCID("ID_INFO_ZONE")), VexInformationZone);
        ASSERT_TRUE(panel && toggle && trash && button && zone);

        // What the main window does with them.
        panel->SetTopic(13);
        // The 2 is the toggle's help number: the zone test expects HelpText(2) while the pointer
        // is over it.
        toggle->LoadSkin(Path(L"bitmap:buttons/", true), L"latch", 2);
        // Qualified because the toggle is a wxWindow as well, with a name of its own. The source
        // finds the channel by this one.
        toggle->Channel::SetName(L"ID_DECKA_LATCH");
        toggle->AppendTo(&source);
        InformationManager::GetInstance()->SetZone(zone);
        toggle->AddObserver(&observer);
        // The toggle's command event travels up through its parents to the frame, so a record here
        // shows that the panel and splitter let it pass.
        frame->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
            toggled.push_back(event.GetInt());
            toggledId = event.GetId();
        });

        frame->SetClientSize(640, 240);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return ShownPixel(toggle, 20, 10) == kOffColour; }));
    }
    void TearDown() override
    {
        // The manager must let go of the zone before the base TearDown destroys the frame and the
        // zone with it.
        InformationManager::GetInstance()->SetZone(nullptr);
        // Null when SetUp stopped at an assertion before finding the toggle.
        if (toggle)
            toggle->RemoveObserver(&observer);
        SkinFixture::TearDown();
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
    }

    // Moves the pointer onto the window's client point.
    void PointAt(wxWindow* window, int x, int y) { pointer.MouseMove(window->ClientToScreen(wxPoint(x, y))); }
    std::wstring ZoneText() const { return zone->GetValue().ToStdWstring(); }
    // Runs what the X server has sent in answer to everything asked so far.
    static void Settle()
    {
        // Waits until the server has handled every request sent so far; False keeps the resulting
        // events in the queue for the pumping that follows.
        XSync(wxGetX11Display(), False);
        PumpPending();
        PumpPending();
    }

    std::string layoutFile;
    UIControllerSource source;
    RecordingObserver observer;
    wxUIActionSimulator pointer;
    // The frame owns these windows, so the fixture never deletes them.
    PVSplitterWindow* splitter = nullptr;
    VexPanel* panel = nullptr;
    VexToggleButton* toggle = nullptr;
    VexStaticBitmap* trash = nullptr;
    VexButton* button = nullptr;
    VexInformationZone* zone = nullptr;
    std::vector<int> toggled;
    int toggledId = 0;
};

TEST_F(SkinnedLayout, TheLoaderMakesEveryControlByItsClassName)
{
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(splitter->GetSashPosition(), 300);
    EXPECT_EQ(toggle->GetClientSize(), wxSize(40, 20));
    EXPECT_EQ(toggle->wxWindow::GetName(), "ID_DECKA_LATCH");
    // The cast picks the Channel part of the toggle, which is the pointer type the source returns.
    EXPECT_EQ(source.GetChannel(L"ID_DECKA_LATCH"), static_cast<Channel*>(toggle));
    EXPECT_TRUE(zone->IsMultiLine());
    EXPECT_FALSE(zone->IsEditable());

    // Every class the layout may name is known by that name.
    for (int i = 0; i < kVexControlClassCount; ++i) {
        const wxClassInfo* info = kVexControlClasses[i].info;
        EXPECT_EQ(wxClassInfo::FindClass(info->GetClassName()), info) << info->GetClassName();
        // Default construction only makes the object, not its native window, which is why the
        // choice below needs a Create before it is deleted.
        std::unique_ptr<wxObject> made(info->CreateObject());
        EXPECT_TRUE(made && made->IsKindOf(wxCLASSINFO(wxWindow))) << info->GetClassName();
        // GTK's choice cannot be destroyed before its window is made. Not
        // wxDynamicCast: its static cast is undefined for the other classes.
        if (auto* choice = dynamic_cast<wxChoice*>(made.get())) {
            EXPECT_TRUE(choice->Create(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr));
        }
    }
}

TEST_F(SkinnedLayout, TheZoneShowsTheTextOfTheControlUnderThePointer)
{
    // Right of the controls, which sit near the panel's left edge, so the panel itself gets the
    // pointer.
    PointAt(panel, 150, 150);
    ASSERT_TRUE(PumpUntil([&] { return ZoneText() == L"Deck Panel"; })) << ZoneText();
    PointAt(toggle, 20, 10);
    ASSERT_TRUE(PumpUntil([&] { return ZoneText() == HelpText(2); })) << ZoneText();
    PointAt(zone, 100, 100);
    ASSERT_TRUE(PumpUntil([&] { return ZoneText().empty(); })) << ZoneText();

    // The next control's entry may come before the last one's leave.
    PointAt(toggle, 20, 10);
    ASSERT_TRUE(PumpUntil([&] { return ZoneText() == HelpText(2); })) << ZoneText();
    // Sent by hand to fix the order: the panel is entered first, then the toggle is left. The late
    // leave must not wipe the panel's text. Handling is synchronous, so nothing is pumped before
    // the check.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    panel->HandleWindowEvent(enter);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    toggle->HandleWindowEvent(leave);
    EXPECT_EQ(ZoneText(), L"Deck Panel");
}

TEST_F(SkinnedLayout, APressOnTheToggleReachesTheFrameAndTheChannelsObserversOnTheNextTick)
{
    PointAt(toggle, 20, 10);
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !toggled.empty(); }));
    EXPECT_EQ(toggled, std::vector<int>{1});
    EXPECT_EQ(toggledId, toggle->GetId());
    EXPECT_TRUE(toggle->GetState());
    EXPECT_TRUE(observer.values.empty()) << "never during the mouse event";

    // The press only left the value pending; this update delivers it to the observers, with on as
    // 1.0.
    source.Update(0);
    EXPECT_EQ(observer.values, std::vector<float>{1.0f});

    EXPECT_TRUE(PumpUntil([&] { return ShownPixel(toggle, 20, 10) == kOnColour; }));
    const int middle = splitter->GetClientSize().y / 2;
    // The left pane takes columns 0 to 299, so the sash starts at 300, and four columns of it are
    // checked at mid height.
    for (int x = 300; x <= 303; ++x)
        EXPECT_EQ(ShownPixel(splitter, x, middle), kSplitterColour) << x;
}

TEST_F(SkinnedLayout, WhileTheFrameIsDisabledTheToggleKeepsItsLookAndAPressSendsNothing)
{
    toggle->SetState(true);
    ASSERT_TRUE(PumpUntil([&] { return ShownPixel(toggle, 20, 10) == kOnColour; }));
    // Delivers whatever SetState left pending, then empties the record, so a value seen later
    // could only come from the press.
    source.Update(0);
    observer.values.clear();

    frame->Enable(false);
    // The checks below expect nothing to happen, so there is no condition to wait for; a full
    // round trip to the server takes its place.
    Settle();
    PointAt(toggle, 20, 10);
    pointer.MouseClick();
    Settle();
    EXPECT_TRUE(toggled.empty());
    EXPECT_TRUE(toggle->GetState());
    source.Update(0);
    EXPECT_TRUE(observer.values.empty());
    // Forces a repaint while the frame is disabled. Otherwise the pixel could simply be left from
    // before, and a switch to the disabled picture would go unnoticed.
    toggle->Refresh(false);
    Settle();
    EXPECT_EQ(ShownPixel(toggle, 20, 10), kOnColour);
    frame->Enable(true);
}

} // namespace
