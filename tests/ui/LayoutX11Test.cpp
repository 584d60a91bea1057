// The program's own window layout, read from the run folder as the start-up
// reads it, with the resource archive of the skin: every resource loads
// without a complaint of the loader, every name the code looks up is there
// with the class its calls need, the menus and ranges are the ones the code
// expects, and at the default geometry everything shows.
#include "TestLayout.h"
#include "tests/ui/LayoutNames.h"

#include "core/files/Path.h"
#include "tests/support/CapturingLog.h"
#include "tests/ui/SkinFixture.h"
#include "ui/VexControl.h"
#include "ui/controls/VexToggleButton.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/bookctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

const std::string kRunFolder = PAVO_RUN_FOLDER;
const std::string kLayoutFile = kRunFolder + "/Pavo.xrc";

constexpr int kDefaultWidth = 1010;
constexpr int kDefaultHeight = 750;

// Every window under the top one, the top one first.
void Walk(wxWindow* window, const std::function<void(wxWindow*)>& visit)
{
    visit(window);
    for (wxWindow* child : window->GetChildren())
        Walk(child, visit);
}

std::string ClassOf(wxWindow* window)
{
    return wxString(window->GetClassInfo()->GetClassName()).utf8_string();
}

std::string Describe(wxWindow* window)
{
    std::ostringstream text;
    const wxRect r = window->GetRect();
    text << window->GetName().utf8_string() << " (" << ClassOf(window) << ") at " << r.x << "," << r.y << " " << r.width
         << "x" << r.height;
    return text.str();
}

struct LayoutX11Test : SkinFixture {
    void SetUp() override
    {
        SkinFixture::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        // The start-up's aliases and archive over the build's run folder.
        Path::SetAlias(L"res", Wide(kRunFolder));
        Path::SetAlias(L"bitmap", L"res:bitmaps");
        VexResourcesService::Get()->AddArchive(Path(L"res:resources.dat"));
        log = std::make_unique<CapturingLog>();
        // The program loads the layout once; so does each test program.
        static bool loaded = false;
        if (!loaded) {
            ASSERT_TRUE(LoadTestLayout(kLayoutFile)) << log->Text();
            loaded = true;
        }
    }
    void TearDown() override
    {
        for (wxWindow* window : windows)
            window->Destroy();
        log.reset();
        SkinFixture::TearDown();
    }

    // The frame resource in a plain frame, or a dialog resource in a plain
    // dialog, as the main window and its commands load them.
    wxWindow* Load(const std::string& resource)
    {
        wxXmlResource* loader = wxXmlResource::Get();
        wxWindow* window = nullptr;
        if (resource == "ID_FRAME") {
            auto* frame = new wxFrame;
            if (loader->LoadFrame(frame, nullptr, resource))
                window = frame;
            else
                delete frame;
        } else {
            auto* dialog = new wxDialog;
            if (loader->LoadDialog(dialog, nullptr, resource))
                window = dialog;
            else
                delete dialog;
        }
        if (window)
            windows.push_back(window);
        return window;
    }

    // The main window as the program shows it: its status bar (the code's)
    // and the default placement.
    wxFrame* ShowFrame()
    {
        auto* frame = static_cast<wxFrame*>(Load("ID_FRAME"));
        if (!frame)
            return nullptr;
        frame->CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0, "status_line");
        frame->SetSize(1, 10, kDefaultWidth, kDefaultHeight);
        frame->Show();
        wxWindow* preview = frame->FindWindow(XRCID("ID_PREVIEW"));
        PumpUntil([&] {
            return preview && preview->IsShownOnScreen() && frame->GetSize() == wxSize(kDefaultWidth, kDefaultHeight);
        });
        // Let the sizers and the X server settle.
        for (int i = 0; i < 20; ++i)
            PumpPending();
        return frame;
    }

    ScopedTrace<> trace;
    std::unique_ptr<CapturingLog> log;
    std::vector<wxWindow*> windows;
};

TEST_F(LayoutX11Test, EveryResourceLoadsWithoutAComplaint)
{
    for (const char* resource : kLayoutResources)
        EXPECT_NE(Load(resource), nullptr) << resource;
    EXPECT_EQ(log->Text(), "");
}

TEST_F(LayoutX11Test, EveryLookedUpNameIsThereWithItsClass)
{
    for (const char* resource : kLayoutResources) {
        wxWindow* top = Load(resource);
        ASSERT_NE(top, nullptr) << resource;
        for (const LayoutName& row : kLayoutNames) {
            if (std::string(row.resource) != resource)
                continue;
            wxWindow* window = top->FindWindow(XRCID(row.name));
            ASSERT_NE(window, nullptr) << row.name << " in " << resource;
            const wxClassInfo* wanted = wxClassInfo::FindClass(row.className);
            ASSERT_NE(wanted, nullptr) << row.className << " is not registered";
            EXPECT_TRUE(window->IsKindOf(wanted)) << Describe(window) << " is no " << row.className;
            // The on-screen controls name their channels after the window's name.
            if (std::string(row.name).rfind("ID_", 0) == 0) {
                EXPECT_EQ(window->GetName().utf8_string(), row.name);
            }
        }
    }
}

TEST_F(LayoutX11Test, EveryControlClassIsRegisteredAndUsed)
{
    // Rows are made by code, not by the layout.
    const char* classes[] = {"VexAudioMonitor", "VexBankWidget", "VexButton", "VexCell", "VexDeckPreview",
                             "VexInformationZone", "VexMixerSlider", "VexPanel", "VexProgressBar",
                             "VexProgressWheel", "VexRotaryButton", "VexSpeedBar", "VexStaticBitmap",
                             "VexToggleButton", "PVMaskingControl", "PVPlaybackControl", "PVSplitterWindow",
                             "PVVolumeSlider", "VexEffectLibrary", "VexFileBrowser", "VexSourceLibrary",
                             "VexVisualLibrary", "VexTrashButton", "CellParamPanel", "VexEffectSelect"};
    std::set<std::string> made;
    for (const char* resource : kLayoutResources) {
        wxWindow* top = Load(resource);
        ASSERT_NE(top, nullptr) << resource;
        Walk(top, [&](wxWindow* window) { made.insert(ClassOf(window)); });
    }
    for (const char* name : classes) {
        EXPECT_NE(wxClassInfo::FindClass(name), nullptr) << name << " is not registered";
        EXPECT_EQ(made.count(name), 1u) << "the layout makes no " << name;
    }
}

TEST_F(LayoutX11Test, TheMenusHoldEveryCommandAndTheFirstOneItsOrder)
{
    auto* frame = static_cast<wxFrame*>(Load("ID_FRAME"));
    ASSERT_NE(frame, nullptr);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (const char* name : kLayoutMenuItems)
        EXPECT_NE(bar->FindItem(XRCID(name)), nullptr) << name;

    // The recent projects go in after the one separator below the
    // preferences; the code adds the second one before "ID_QUIT".
    wxMenu* first = bar->GetMenu(0);
    ASSERT_EQ(first->GetMenuItemCount(), std::size(kLayoutFirstMenu));
    for (std::size_t i = 0; i < std::size(kLayoutFirstMenu); ++i) {
        const wxMenuItem* item = first->FindItemByPosition(i);
        if (kLayoutFirstMenu[i]) {
            EXPECT_EQ(item->GetId(), XRCID(kLayoutFirstMenu[i])) << "position " << i;
        } else {
            EXPECT_TRUE(item->IsSeparator()) << "position " << i;
        }
    }
}

TEST_F(LayoutX11Test, NoIdOfTheLayoutMeetsTheCodesFixedIds)
{
    // The timer is 1, pop-up menu items 1 to 9 and the recent projects 10 to 14.
    auto fixed = [](int id) { return id >= 1 && id <= 14; };
    for (const char* resource : kLayoutResources) {
        wxWindow* top = Load(resource);
        ASSERT_NE(top, nullptr) << resource;
        Walk(top, [&](wxWindow* window) { EXPECT_FALSE(fixed(window->GetId())) << Describe(window); });
        // dynamic_cast, not wxDynamicCast: the macro casts statically to the
        // class first, which is undefined for a window of another class.
        if (auto* frame = dynamic_cast<wxFrame*>(top)) {
            ASSERT_NE(frame->GetMenuBar(), nullptr);
            for (std::size_t m = 0; m < frame->GetMenuBar()->GetMenuCount(); ++m)
                for (const wxMenuItem* item : frame->GetMenuBar()->GetMenu(m)->GetMenuItems())
                    EXPECT_FALSE(fixed(item->GetId())) << item->GetItemLabelText().utf8_string();
        }
    }
    for (const LayoutName& row : kLayoutNames)
        EXPECT_FALSE(fixed(XRCID(row.name))) << row.name;
}

TEST_F(LayoutX11Test, ThePreferencesTakeTheirRangesFromTheLayout)
{
    wxWindow* dialog = Load("ID_PREFERENCES");
    ASSERT_NE(dialog, nullptr);
    for (const LayoutRange& range : kLayoutRanges) {
        wxWindow* window = dialog->FindWindow(XRCID(range.name));
        ASSERT_NE(window, nullptr) << range.name;
        int min = 0;
        int max = 0;
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(window)) {
            min = spin->GetMin();
            max = spin->GetMax();
        } else if (auto* slider = dynamic_cast<wxSlider*>(window)) {
            min = slider->GetMin();
            max = slider->GetMax();
        } else {
            ADD_FAILURE() << Describe(window) << " has no range";
        }
        EXPECT_EQ(min, range.min) << range.name;
        EXPECT_EQ(max, range.max) << range.name;
    }
    EXPECT_NE(dialog->FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
}

TEST_F(LayoutX11Test, AtTheDefaultGeometryEverythingShowsInItsPlace)
{
    wxFrame* frame = ShowFrame();
    ASSERT_NE(frame, nullptr);
    // The layout asks for no more room than the default placement gives.
    ASSERT_EQ(frame->GetSize(), wxSize(kDefaultWidth, kDefaultHeight));
    const wxRect client(wxPoint(0, 0), frame->GetClientSize());
    // The pages behind the first one of the browsers' notebook are hidden.
    const std::set<std::string> behindPages = {"ID_EFFECT_TREE", "ID_SOURCE_TREE", "ID_VISUAL_TREE"};
    for (const LayoutName& row : kLayoutNames) {
        if (std::string(row.resource) != "ID_FRAME")
            continue;
        wxWindow* window = frame->FindWindow(XRCID(row.name));
        ASSERT_NE(window, nullptr) << row.name;
        if (behindPages.count(row.name))
            continue;
        EXPECT_TRUE(window->IsShownOnScreen()) << row.name;
        const wxRect rect(frame->ScreenToClient(window->GetScreenPosition()), window->GetSize());
        EXPECT_TRUE(client.Contains(rect)) << Describe(window) << " leaves the client area " << client.width << "x"
                                           << client.height;
        EXPECT_GT(rect.width, 0) << row.name;
        EXPECT_GT(rect.height, 0) << row.name;
    }
    wxWindow* preview = frame->FindWindow(XRCID("ID_PREVIEW"));
    EXPECT_GE(preview->GetSize().x, 240);
    EXPECT_GE(preview->GetSize().y, 180);

    // Panels without a sizer place their children themselves: each child
    // lies inside its panel, and no two of them overlap.
    Walk(frame, [&](wxWindow* panel) {
        if (panel->GetSizer() || panel->IsTopLevel() || !dynamic_cast<wxPanel*>(panel) ||
            dynamic_cast<wxControl*>(panel))
            return;
        const std::vector<wxWindow*> children(panel->GetChildren().begin(), panel->GetChildren().end());
        if (children.empty() || dynamic_cast<wxBookCtrlBase*>(panel->GetParent()))
            return;
        const wxRect inside(wxPoint(0, 0), panel->GetClientSize());
        for (std::size_t i = 0; i < children.size(); ++i) {
            EXPECT_TRUE(inside.Contains(children[i]->GetRect())) << Describe(children[i]) << " is cut off by "
                                                                 << Describe(panel);
            for (std::size_t j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE(children[i]->GetRect().Intersects(children[j]->GetRect()))
                    << Describe(children[i]) << " overlaps " << Describe(children[j]);
        }
    });
}

TEST_F(LayoutX11Test, TheOuterPanesFollowTheWindowsSize)
{
    wxFrame* frame = ShowFrame();
    ASSERT_NE(frame, nullptr);
    wxWindow* splitter = frame->FindWindow(XRCID("ID_SPLITTERWINDOW1"));
    wxWindow* zone = frame->FindWindow(XRCID("ID_INFO_ZONE"));
    wxWindow* cell = frame->FindWindow(XRCID("ID_DECKA_CELL1"));
    const wxSize zoneBefore = zone->GetSize();
    const wxSize cellBefore = cell->GetSize();

    frame->SetSize(kDefaultWidth + 200, kDefaultHeight + 100);
    ASSERT_TRUE(PumpUntil([&] { return splitter->GetSize().x > kDefaultWidth; }));
    PumpPending();
    EXPECT_EQ(splitter->GetSize(), frame->GetClientSize());
    EXPECT_EQ(zone->GetSize(), zoneBefore + wxSize(200, 100));
    // The skinned controls keep the size of their pictures.
    EXPECT_EQ(cell->GetSize(), cellBefore);
}

TEST_F(LayoutX11Test, AClickOnTheShownLatchTurnsItOnAndTheScreenShowsItsOnPicture)
{
    wxFrame* frame = ShowFrame();
    ASSERT_NE(frame, nullptr);
    auto* latch = wxDynamicCast(frame->FindWindow(XRCID("ID_DECKA_LATCH")), VexToggleButton);
    ASSERT_NE(latch, nullptr);
    const Path buttons(L"res:bitmaps/buttons/", true);
    latch->LoadSkin(buttons, L"latch", 2);

    Path onFile(buttons);
    onFile.AppendChild(L"latch-on.jpg");
    auto* resources = static_cast<VexWxResourcesService*>(VexResourcesService::Get());
    const std::unique_ptr<wxImage> on(resources->LoadImage(onFile, VexWxResourcesService::kAnyImageType));
    ASSERT_TRUE(on && on->IsOk());
    const wxSize size = latch->GetClientSize();
    const int cx = size.x / 2;
    const int cy = size.y / 2;
    const unsigned long wanted = ImagePixel(*on, cx, cy);

    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(latch);
    press.SetPosition(wxPoint(cx, cy));
    wxPostEvent(latch, press);
    ASSERT_TRUE(PumpUntil([&] { return latch->GetState(); }));

    auto near = [](unsigned long a, unsigned long b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 8)
                return false;
        return true;
    };
    unsigned long shown = 0;
    EXPECT_TRUE(PumpUntil([&] { return near(shown = ShownPixel(latch, cx, cy), wanted); }))
        << std::hex << "shows " << shown << " for " << wanted;
}

TEST_F(LayoutX11Test, ALayoutCutOffInTheMiddleFailsToLoadWithoutACrash)
{
    std::ifstream in(kLayoutFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(text.size(), 1000u);
    const std::string cut = dir.File("Pavo.xrc");
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.size() / 2);

    wxXmlResource loader;
    loader.InitAllHandlers();
    EXPECT_FALSE(loader.LoadFile(wxFileName(wxString::FromUTF8(cut))));
    wxFrame frame;
    EXPECT_FALSE(loader.LoadFrame(&frame, nullptr, "ID_FRAME"));
    EXPECT_FALSE(log->messages.empty());
}

} // namespace
