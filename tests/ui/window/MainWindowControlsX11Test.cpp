// The main window's showing controls made by the loader from a layout in a
// shown frame: the three previews that the displayer service draws into,
// the two bank widgets and the level meter, read back from the X server.
#include "tests/ui/TestLayout.h"
#include "tests/ui/SkinFixture.h"

#include "engine/project/Bank.h"
#include "engine/project/Project.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/display/PreviewWindow.h"
#include "tests/support/RecordingMainView.h"
#include "ui/PVApplication.h"
#include "ui/controls/VexAudioMonitor.h"
#include "ui/cells/VexBankWidget.h"
#include "ui/VexControlHandlers.h"
#include "ui/window/VexDeckPreview.h"

#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Checks, through pixels read back from the X server, that preview, bank and meter controls made
// from an XRC layout draw and react in a real frame. The fixture writes skin pictures and the
// layout to files, loads the panel, joins the controls to the application, a recording view and
// the displayer service, then waits until the panel is on screen. Tests post pictures or move the
// pointer and poll with PumpUntil, because drawing and events arrive some time after the call that
// causes them.
constexpr unsigned long kBlack = 0x000000;
// Must match the layout's bg, because SetUp and the hide test take this colour at (250, 70) as the
// sign that the frame has been painted.
constexpr unsigned long kPanelColour = 0xC0C0C0;
constexpr int kPreviewWidth = 64;
constexpr int kPreviewHeight = 48;

// Nothing here may cover (250, 70): the rightmost preview ends at 170 + 64 = 234, inside the 260
// wide client area. The preview sizes must agree with kPreviewWidth and kPreviewHeight, from which
// the tests compute corner pixels.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_MAIN_PANEL">
    <bg>#C0C0C0</bg>
    <object class="VexDeckPreview" name="ID_PREVIEW">
      <pos>10,10</pos>
      <size>64,48</size>
    </object>
    <object class="VexDeckPreview" name="ID_DECKA_PREVIEW">
      <pos>90,10</pos>
      <size>64,48</size>
    </object>
    <object class="VexDeckPreview" name="ID_DECKB_PREVIEW">
      <pos>170,10</pos>
      <size>64,48</size>
    </object>
    <object class="VexBankWidget" name="ID_DECKA_BANK">
      <pos>10,70</pos>
      <size>58,32</size>
    </object>
    <object class="VexBankWidget" name="ID_DECKB_BANK">
      <pos>90,70</pos>
      <size>58,32</size>
    </object>
    <object class="VexAudioMonitor" name="ID_AUDIO_MONITOR">
      <pos>10,110</pos>
      <size>151,13</size>
    </object>
  </object>
</resource>
)";

// A 32-bit picture of one colour, 0xRRGGBB.
std::unique_ptr<PixelBuffer> Solid(int width, int height, unsigned long rgb)
{
    std::unique_ptr<PixelBuffer> picture(PixelBuffer::Create(width, height, PixelKindBgra32, true));
    for (int y = 0; y < height; ++y) {
        // Steps by the buffer's own row length, which may exceed width * 4. On a little-endian
        // machine 0x00C000 is stored as the bytes 00 C0 00 00, in the order blue, green, red,
        // alpha, with alpha left at 0.
        auto* row = reinterpret_cast<std::uint32_t*>(picture->GetData() + y * picture->GetBytesPerRow());
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<std::uint32_t>(rgb);
    }
    return picture;
}

// The LED picture of a digit in a colour of its own, kept near enough by JPEG.
PictureColour DigitColour(int digit)
{
    // Digit 0 gives (40, 200, 30) and digit 9 gives (220, 65, 30), all within a byte. Neighbours
    // lie 20 apart in red, more than twice the tolerance of 8 in ShowsDigit, so one digit cannot
    // pass for another.
    return {std::uint8_t(40 + 20 * digit), std::uint8_t(200 - 15 * digit), 30};
}

// The main window's part in a bank change: the widgets repaint.
class BankView : public RecordingMainView {
public:
    void ShowBank(int deck, Bank* bank) override
    {
        RecordingMainView::ShowBank(deck, bank);
        for (VexBankWidget* widget : widgets)
            if (widget)
                widget->Refresh(false);
    }
    VexBankWidget* widgets[2] = {};
};

struct MainWindowControls : SkinFixture {
    void SetUp() override
    {
        SkinFixture::SetUp();
        DeleteSingleton<DisplayerService>();
        Project::DestroyInstance();
        ASSERT_TRUE(skin.AddPicture("banks/background.jpg", 58, 32, {20, 30, 40}));
        // File numbers run one ahead of the digits: led_1.jpg carries digit 0 and led_10.jpg digit
        // 9.
        for (int digit = 0; digit < 10; ++digit)
            ASSERT_TRUE(skin.AddPicture("banks/led_" + std::to_string(digit + 1) + ".jpg", 13, 20, DigitColour(digit)));
        layoutFile = skin.File("layout.xrc");
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the loader reads it.
        std::ofstream(layoutFile) << kLayout;

        ASSERT_TRUE(LoadTestLayout(layoutFile));
        wxXmlResource* loader = wxXmlResource::Get();
        panel = wxDynamicCast(loader->LoadObject(frame, "ID_MAIN_PANEL", "wxPanel"), wxPanel);
        ASSERT_NE(panel, nullptr);
        const char* names[] = {"ID_PREVIEW", "ID_DECKA_PREVIEW", "ID_DECKB_PREVIEW"};
        for (int i = 0; i < 3; ++i) {
            previews[i] = wxDynamicCast(frame->FindWindow(XRCID(names[i])), VexDeckPreview);
            ASSERT_NE(previews[i], nullptr) << names[i];
        }

        banks[0] = wxDynamicCast(frame->FindWindow(XRCID("ID_DECKA_BANK")), VexBankWidget);
        banks[1] = wxDynamicCast(frame->FindWindow(XRCID("ID_DECKB_BANK")), VexBankWidget);
        meter = wxDynamicCast(frame->FindWindow(XRCID("ID_AUDIO_MONITOR")), VexAudioMonitor);
        // A failed assertion leaves SetUp here, but GoogleTest still runs TearDown, which
        // therefore checks the banks and app for null.
        ASSERT_TRUE(banks[0] && banks[1] && meter);

        // What the main window does with them.
        app = PVApplication::CreateInstance();
        app->SetView(&view);
        view.widgets[0] = banks[0];
        view.widgets[1] = banks[1];
        banks[0]->SetDeck(0);
        banks[1]->SetDeck(1);
        previews[0]->SetTopic(10);
        previews[1]->SetTopic(11);
        // Shares topic 11 with the deck A preview, yet a picture posted to preview 1 must not
        // appear here.
        previews[2]->SetTopic(11);
        DisplayerService::GetInstance()->SetPreviewWindows(previews[0], previews[1], previews[2]);
        // Command events climb from a control through its parents, so one handler on the frame
        // hears all three previews. Both vectors grow together, which keeps their last entries
        // about the same click.
        frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            clicked.push_back(event.GetId());
            clickedObjects.push_back(event.GetEventObject());
        });

        frame->SetClientSize(260, 130);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return ShownPixel(panel, 250, 70) == kPanelColour; }));
    }
    void TearDown() override
    {
        // The banks detach while the application and the project still exist; both are taken down
        // next.
        for (VexBankWidget* bank : banks)
            if (bank)
                bank->Detach();
        if (app)
            ApplicationBase::Uninstall();
        Project::DestroyInstance();
        DeleteSingleton<DisplayerService>();
        SkinFixture::TearDown();
        // wxXmlResource is shared by the whole process, so a layout left loaded would still offer
        // ID_MAIN_PANEL to the next test.
        wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
    }

    static void Settle()
    {
        // XSync returns once the server has handled the requests sent so far, and False keeps the
        // events waiting in the queue. The second pump takes what handling the first batch queued.
        XSync(wxGetX11Display(), False);
        PumpPending();
        PumpPending();
    }
    static PreviewWindow* PreviewOf(int index) { return DisplayerService::GetInstance()->GetPreview(index).get(); }
    // The preview's picture as its paint handler draws it.
    static wxImage Drawn(VexDeckPreview* preview)
    {
        return PaintIntoMemory(kPreviewWidth, kPreviewHeight, [&](wxDC& dc) { preview->Draw(dc); }, *wxWHITE);
    }

    // Whether the digit shows at the widget's client point, within JPEG's error.
    static bool ShowsDigit(wxWindow* widget, int x, int digit)
    {
        const unsigned long shown = ShownPixel(widget, x, 16);
        const PictureColour want = DigitColour(digit);
        return std::abs(int(shown >> 16) - want.red) <= 8 && std::abs(int((shown >> 8) & 0xFF) - want.green) <= 8 &&
               std::abs(int(shown & 0xFF) - want.blue) <= 8;
    }
    // Whether deck A's widget shows the bank number (1 to 16) on screen.
    bool ShowsBank(int number) const
    {
        // The 6 added to each x reaches the middle of a 13 pixel wide digit. Bank 16 needs digits
        // 1 and 6; bank 1 needs a leading 0, then 1.
        return ShowsDigit(banks[0], 22 + 6, number / 10) && ShowsDigit(banks[0], 37 + 6, number % 10);
    }

    std::string layoutFile;
    BankView view;
    PVApplication* app = nullptr;
    VexBankWidget* banks[2] = {};
    VexAudioMonitor* meter = nullptr;
    wxPanel* panel = nullptr;
    VexDeckPreview* previews[3] = {};
    std::vector<int> clicked;
    std::vector<wxObject*> clickedObjects;
    wxUIActionSimulator pointer;
};

TEST_F(MainWindowControls, PreviewsAreBlackBeforeTheirFirstPicture)
{
    for (VexDeckPreview* preview : previews) {
        EXPECT_TRUE(PumpUntil([&] { return ShownPixel(preview, 32, 24) == kBlack; })) << preview->GetName();
        EXPECT_EQ(ShownPixel(preview, 0, 0), kBlack);
        EXPECT_EQ(ShownPixel(preview, kPreviewWidth - 1, kPreviewHeight - 1), kBlack);
    }
    EXPECT_EQ(previews[0]->GetTopic(), 10);

    // Without the displayer's previews, and for a control it does not know.
    DisplayerService::GetInstance()->SetPreviewWindows(nullptr, nullptr, nullptr);
    EXPECT_EQ(previews[1]->FindPreview(), nullptr);
    EXPECT_EQ(ImagePixel(Drawn(previews[1]), 32, 24), kBlack);
    // The panel is the parent and deletes this control, so the test must not.
    auto* loose = new VexDeckPreview;
    loose->Create(panel, wxID_ANY, wxNullBitmap, wxPoint(0, 60), wxSize(kPreviewWidth, kPreviewHeight));
    EXPECT_EQ(ImagePixel(Drawn(loose), 5, 5), kBlack);
}

TEST_F(MainWindowControls, APictureFromAnotherThreadStaysThroughRepaintsAndAHiddenFrame)
{
    ASSERT_EQ(previews[1]->FindPreview(), PreviewOf(1));
    // An eighth of the control's size in both directions, so a green corner at (63, 47) proves
    // scaling.
    const std::unique_ptr<PixelBuffer> green = Solid(8, 6, 0x00C000);
    std::thread renderThread([&] { EXPECT_TRUE(PreviewOf(1)->Post(*green)); });
    // The GUI thread handles no events while it waits here, so a Post that needed it to would hang
    // the test.
    renderThread.join();
    ASSERT_TRUE(PumpUntil([&] { return ShownPixel(previews[1], 32, 24) == 0x00C000ul; }));
    EXPECT_EQ(ShownPixel(previews[1], kPreviewWidth - 1, kPreviewHeight - 1), 0x00C000ul) << "scaled to the control";
    EXPECT_EQ(ShownPixel(previews[0], 32, 24), kBlack) << "the other previews keep theirs";

    // A repaint of the control draws the kept picture, scaled, never the background.
    previews[1]->Refresh();
    // Refresh only marks the control as dirty; Update paints it now, and Settle lets the server
    // finish before the pixel is read.
    previews[1]->Update();
    Settle();
    EXPECT_EQ(ShownPixel(previews[1], 32, 24), 0x00C000ul);
    const wxImage drawn = Drawn(previews[1]);
    EXPECT_EQ(ImagePixel(drawn, 0, 0), 0x00C000ul);
    EXPECT_EQ(ImagePixel(drawn, kPreviewWidth - 1, kPreviewHeight - 1), 0x00C000ul);

    frame->Hide();
    Settle();
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(PumpUntil([&] { return ShownPixel(panel, 250, 70) == kPanelColour; }));
    Settle();
    EXPECT_EQ(ShownPixel(previews[1], 32, 24), 0x00C000ul);
    EXPECT_EQ(ShownPixel(previews[2], 32, 24), kBlack);
}

TEST_F(MainWindowControls, ALeftPressOnAPreviewIsAButtonCommandWithItsId)
{
    for (VexDeckPreview* preview : previews) {
        pointer.MouseMove(preview->ClientToScreen(wxPoint(30, 20)));
        Settle();
        pointer.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return !clicked.empty() && clicked.back() == preview->GetId(); }))
            << preview->GetName();
        EXPECT_EQ(clickedObjects.back(), preview);
    }
    EXPECT_EQ(clicked.size(), 3u);
}

TEST_F(MainWindowControls, AClickOnTheUpperHalfOfABankWidgetShowsTheNextBankOnScreen)
{
    ASSERT_TRUE(PumpUntil([&] { return ShowsBank(1); }));
    EXPECT_EQ(meter->GetClientSize(), wxSize(151, 13));
    pointer.MouseMove(banks[0]->ClientToScreen(wxPoint(10, 8)));
    Settle();
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return ShowsBank(2); }));
    EXPECT_EQ(Project::GetInstance()->GetDeckBank(0).Get()->GetIndex(), 1);
    EXPECT_EQ(view.calls.back(), "ShowBank 0");

    // Bank 16 goes on to bank 1.
    IteratorPtr<Bank> it(Project::GetInstance()->CreateIterator(true));
    // Created with true, the iterator starts at the last bank, index 15.
    app->ShowBankOnDeck(0, it->Current());
    ASSERT_TRUE(PumpUntil([&] { return ShowsBank(16); }));
    // The pointer still rests on the upper half from the move above.
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return ShowsBank(1); }));
    EXPECT_EQ(Project::GetInstance()->GetDeckBank(0).Get()->GetIndex(), 0);
    EXPECT_EQ(Project::GetInstance()->GetDeckBank(1).Get()->GetIndex(), 1) << "deck B keeps its bank";
}

} // namespace
