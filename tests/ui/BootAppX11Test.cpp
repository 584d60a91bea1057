// The boot application end to end on the virtual X server: start-up over a
// test's resources and main window, the log it leaves, waking the
// user-interface thread from another thread, the exit order, and each way
// start-up can fail or warn.
#include "tests/support/BootTestSupport.h"

#include "control/audio/AudioInputEnumerator.h"
#include "control/DeckEngine.h"
#include "control/midi/MidiInterfaceFinder.h"
#include "control/midi/MidiService.h"
#include "control/MixModel.h"
#include "core/pixels/BlitterService.h"
#include "core/Memory.h"
#include "core/system/RegistryService.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/system/SysThread.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "core/files/VexResourcesService.h"
#include "core/system/W32System.h"
#include "engine/project/CellTrigger.h"
#include "engine/GeneratorBoot.h"
#include "engine/GeneratorGpuResources.h"
#include "gpu/DisplayProperties.h"
#include "gpu/GPULevelService.h"
#include "gpu/Service.h"
#include "sources/cameras/CameraEnumerator.h"
#include "sources/GeneratorFinder.h"
#include "sources/MainThreadWork.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "sources/stills/SlideshowSettings.h"
#include "sources/VisualUsers.h"
#include "tests/support/FakeCamera.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/shell/VexSplashScreenWidget.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/support/LogFile.h"

// Last: Xlib's macros clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Compares a 0xRRGGBB pixel channel by channel, with the limit included: at the default tolerance
// a red of 100 accepts 88 to 112. One channel out of range is enough to fail.
bool Near(unsigned long pixel, PictureColour colour, int tolerance = 12)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - colour.red) <= tolerance && std::abs(g - colour.green) <= tolerance &&
           std::abs(b - colour.blue) <= tolerance;
}

// Shared between RecordFlashCall, which may run on whichever thread makes the call, and the
// start-up test, which polls the count while it pumps events.
std::atomic<int> g_flashCalls{0};
std::atomic<bool> g_flashOnMainThread{false};

bool RecordFlashCall()
{
    // The thread is noted before the count goes up, so whoever sees a count above 0 also sees a
    // thread flag that has been set.
    g_flashOnMainThread = wxIsMainThread();
    ++g_flashCalls;
    return true;
}

// What the X server shows of the splash window.
struct SplashReadBack {
    // All start out false, so a missing splash widget or an X display that can't be opened fails
    // the checks in the test rather than passing unnoticed.
    bool picture = false;
    bool logInk = false;
    bool titleInk = false;
    bool hasPicture = false;
};

// Reads the splash window back from the X server, so it tests what was really drawn and not what
// the widget believes. It must run while the splash is up, which is why the start-up test calls it
// from inside InitUI.
SplashReadBack ReadSplash()
{
    SplashReadBack seen;
    VexSplashScreenWidget* splash = PVSplashScreen::GetInstance()->GetWidget();
    if (!splash)
        return seen;
    seen.hasPicture = splash->HasPicture();
    // A second connection, separate from the toolkit's own; it is closed before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return seen;
    const Window window = gdk_x11_window_get_xid(gtk_widget_get_window(splash->GetHandle()));
    // Looks for text in a band 14 rows high, from x 15 to 119: one pixel more than 60 away from
    // the splash colour in some channel counts as ink. The band at 255 ends at row 268, so it
    // can't pick up the title's band at 270.
    const auto ink = [&](int top) {
        for (int y = top; y < top + 14; ++y)
            for (int x = 15; x < 120; ++x)
                if (!Near(WindowPixel(display, window, x, y), kSplashColour, 60))
                    return true;
        return false;
    };
    // Drawing reaches the server some time after the widget is made, so this pumps events for up
    // to five seconds. The result is not used: after a timeout the reads below record what is
    // missing.
    PumpUntil([&] { return Near(WindowPixel(display, window, 200, 100), kSplashColour) && ink(255); },
              std::chrono::seconds(5));
    // Two points far apart, so a picture drawn only in part near one of them is not taken for a
    // whole one.
    seen.picture = Near(WindowPixel(display, window, 200, 100), kSplashColour) &&
                   Near(WindowPixel(display, window, 5, 5), kSplashColour);
    seen.logInk = ink(255);
    seen.titleInk = ink(270);
    XCloseDisplay(display);
    return seen;
}

struct BootAppX11Test : BootFixture {};

} // namespace

TEST_F(BootAppX11Test, StartsOverItsResourcesWakesUpAndTakesEverythingDownAtExit)
{
    // Written before start-up, because the frame's icon is checked afterwards. The level tests
    // write no such picture and expect a frame without an icon.
    ASSERT_TRUE(WritePicture(ResourceFolder() + "/bitmaps/pavo_icon.png", 32, 32, wxBITMAP_TYPE_PNG));
    SplashReadBack splash;
    // The splash is hidden again by the time Start returns, so it has to be read from within
    // InitUI. The callbacks hold a reference to the local splash, which outlives the call to
    // Start.
    onView = [&](RecordingMainView& made) { made.onInitUI = [&] { splash = ReadSplash(); }; };
    TestBootApp& boot = MakeApp();
    ASSERT_TRUE(boot.Start({L"pavo", L"show.pavo"}));

    EXPECT_TRUE(splash.hasPicture);
    EXPECT_TRUE(splash.picture) << "the start-up picture is not on screen";
    EXPECT_TRUE(splash.logInk) << "no boot step at (15, 255)";
    EXPECT_TRUE(splash.titleInk) << "no title at (15, 270)";
    EXPECT_EQ(PVSplashScreen::GetInstance()->GetWidget()->GetTitleLine(), L"Pavo 1.5");
    EXPECT_FALSE(PVSplashScreen::GetInstance()->GetWidget()->IsShown());

    EXPECT_EQ(InOrder(LogLines(HomeFolder() + "/.config/Pavo/log.txt"),
                      {"Initializing application", "Reading arguments", "Installing aliases", "Init Resources",
                       "Creating window frame", "Booting GPU Service", "Booting VisualSource Service",
                       "Declaring Folder player", "Initializing monitor service", "Catching GPU Level",
                       "Initializing GPU Resources", "Installing sizers", "Restauring/Init Preferences", "Showing frame",
                       "Application initialized"}),
              testing::AssertionSuccess());
    EXPECT_EQ(static_cast<W32System*>(System::Get())->GetMainWindow(), frame);
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(view->calls, (std::vector<std::string>{"InitUI", "PostStartupEvent"}));
    EXPECT_EQ(view->startFile, L"show.pavo");
    EXPECT_EQ(GPULevelService::GetInstance()->GetLevel(), 4);
    EXPECT_TRUE(frame->GetIcon().IsOk());

    // The recorder goes in before the other thread posts, so the wake-up can't be missed.
    SetFlashMainThreadWork(RecordFlashCall);
    g_flashCalls = 0;
    // The thread has ended before the pumping starts, so the recorded call comes from the posted
    // wake-up being handled on this thread and not from the thread that posted it.
    std::thread([] { PVApplication::GetInstance()->PostWakeUp(); }).join();
    EXPECT_TRUE(PumpUntil([] { return g_flashCalls > 0; }));
    EXPECT_TRUE(g_flashOnMainThread);
    SetFlashMainThreadWork(nullptr);

    // Destroy only schedules a top-level window for deletion. The pointer is dropped at once, and
    // the pending events are run so that the window is gone before OnExit takes the services down.
    frame->Destroy();
    frame = nullptr;
    PumpPending();
    EXPECT_EQ(boot.OnExit(), 0);
    EXPECT_EQ(ApplicationBase::Get(), nullptr);
    // The Get calls run while this table is being built, so it has to stand after OnExit; built
    // earlier, it would hold the pointers from before the exit.
    const struct {
        const char* name;
        const void* installed;
    } services[] = {
        {"system", System::Get()},
        {"trace", Trace::Get()},
        {"clock", SysTime::Get()},
        {"files", SysFileSystem::Get()},
        {"memory", Memory::Get()},
        {"thread runner", SysThreadExecuter::Get()},
        {"QuickTime", QuicktimeSystem::Get()},
        {"monitors", MonitorService::Get()},
        {"blitter", BlitterService::Get()},
        {"resources", VexResourcesService::Get()},
        {"GPU", GPU::Service::Get()},
        {"MIDI", MidiService::Get()},
        {"audio inputs", AudioInputEnumerator::Get()},
        {"interface finder", MidiInterfaceFinder::Get()},
        {"registry", RegistryService::Get()},
        {"cell trigger", CellTrigger::Get()},
        {"generator start-up", GeneratorBoot::Get()},
        {"generator finder", GeneratorFinder::Get()},
        {"generator GPU resources", GeneratorGpuResources::Get()},
        {"deck engine", DeckEngine::Get()},
        {"mix model", MixModel::Get()},
        {"visual users", VisualUsers::Get()},
        {"slide-show settings", SlideshowSettings::Get()},
        {"cameras", CameraEnumerator::Get()},
        {"adapter locator", WindowAdapterLocator::Get()},
        {"display properties", WindowDisplayPropertiesSource::Get()},
    };
    for (const auto& service : services)
        EXPECT_EQ(service.installed, nullptr) << service.name;
    // The string service is the exception: it is still installed after OnExit.
    EXPECT_NE(StringService::Get(), nullptr);
    app.reset();
}

TEST_F(BootAppX11Test, FailuresShowTheirBoxAndEndStartUpWithTerminateButNoUninstall)
{
    // Each case spoils one thing before start-up: the layout file is removed, or the card is given
    // a single texture unit. The last shows that forcing -1 does not override the measured level,
    // while the level test below forces 2 on the same card and starts.
    const struct {
        const char* name;
        std::function<void(BootAppX11Test&)> arrange;
        std::vector<std::wstring> arguments;
        const wchar_t* message;
    } cases[] = {
        {"no layout", [](BootAppX11Test& t) { std::filesystem::remove(t.ResourceFolder() + "/Pavo.xrc"); },
         {L"pavo"}, L"could not load .xrc file"},
        {"level -1",
         [](BootAppX11Test&) {
             d3d9::test::Controls controls;
             controls.profile.textureUnits = 1;
             d3d9::test::SetControls(controls);
         },
         {L"pavo"}, L"Failed to initialize Video Engine: insuffiscent hardware"},
        {"-forcelevel -1 keeps the measured level",
         [](BootAppX11Test&) {
             d3d9::test::Controls controls;
             controls.profile.textureUnits = 1;
             d3d9::test::SetControls(controls);
         },
         {L"pavo", L"-forcelevel", L"-1"}, L"Failed to initialize Video Engine: insuffiscent hardware"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case deletes the layout, so it is written anew before each case changes what
        // it needs.
        WriteLayout();
        c.arrange(*this);
        // The answer is queued before Start, as the box opens and is answered during that call.
        Dialogs().AnswerMessage(wxOK);
        TestBootApp& boot = MakeApp();
        EXPECT_FALSE(boot.Start(c.arguments));
        ASSERT_EQ(Dialogs().GetShown().size(), 1u);
        EXPECT_EQ(Dialogs().GetShown()[0].message, c.message);
        EXPECT_EQ(Dialogs().GetShown()[0].caption, L"Sorvex Pavo");
        // The whole list is compared, so an uninstall step after Terminate, or a second Terminate,
        // would fail here.
        EXPECT_EQ(boot.application->steps, (std::vector<std::string>{"Terminate"}));
        EXPECT_NE(MidiService::Get(), nullptr) << "the services stay until the exit handler";
        // Each case gets a fresh fixture by hand. The SetUp after the last case leaves one in
        // place for the TearDown that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(BootAppX11Test, AMonitorServiceThatCannotListEndsStartUp)
{
    Dialogs().AnswerMessage(wxOK);
    // The refusing monitor service is handed over as a function for MakeApp, so that it is in
    // place when start-up asks for the monitors.
    TestBootApp& boot = MakeApp([] { MonitorService::Install(new RefusingMonitors); });
    EXPECT_FALSE(boot.Start({L"pavo"}));
    EXPECT_EQ(Dialogs().Messages(), (std::vector<std::string>{"Failed to initialize monitor services"}));
    EXPECT_EQ(Dialogs().GetShown()[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(boot.application->steps, (std::vector<std::string>{"Terminate"}));
}

TEST_F(BootAppX11Test, WithoutAMainWindowStartUpFailsSilently)
{
    // The false asks for an application without a main window. No dialog answer is queued; the
    // failure shows only in the returned value and in the log.
    TestBootApp& boot = MakeApp({}, false);
    EXPECT_FALSE(boot.Start({L"pavo"}));
    EXPECT_EQ(InOrder(LogLines(HomeFolder() + "/.config/Pavo/log.txt"), {"Creating window frame", "ERROR: no main window"}),
              testing::AssertionSuccess());
}

TEST_F(BootAppX11Test, LevelZeroWarnsOnlyOnACardNotFullySupported)
{
    // A card with shader model 1.1 and no 2.0 instruction slots, which measures as level 0. Blend
    // operations alone decide whether it counts as fully supported, and so whether the warning
    // appears.
    const auto shaderModelOne = [](bool blendOperations) {
        d3d9::test::Controls controls;
        controls.profile.vertexShaderMajor = controls.profile.pixelShaderMajor = 1;
        controls.profile.vertexShaderMinor = controls.profile.pixelShaderMinor = 1;
        controls.profile.ps20InstructionSlots = 0;
        controls.profile.blendOperations = blendOperations;
        return controls;
    };
    // A forced level replaces the measured one, even -1, and brings no warning on these cards.
    // Text that is not a number, such as abc, ends up as level 0.
    const struct {
        const char* name;
        d3d9::test::Controls controls;
        std::vector<std::wstring> arguments;
        std::int32_t level;
        bool warns;
    } cases[] = {
        {"level 0, fully supported", shaderModelOne(true), {L"pavo"}, 0, false},
        {"level 0, not fully supported", shaderModelOne(false), {L"pavo"}, 0, true},
        {"forced 0 on a full card", d3d9::test::Controls{}, {L"pavo", L"-forcelevel", L"0"}, 0, false},
        {"forced 2 over -1",
         [] {
             d3d9::test::Controls controls;
             controls.profile.textureUnits = 1;
             return controls;
         }(),
         {L"pavo", L"-forcelevel", L"2"}, 2, false},
        {"forced abc", d3d9::test::Controls{}, {L"pavo", L"-forcelevel", L"abc"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d3d9::test::SetControls(c.controls);
        // An answer is queued only where a box is expected; the other cases check that none was
        // shown.
        if (c.warns)
            Dialogs().AnswerMessage(wxOK);
        TestBootApp& boot = MakeApp();
        EXPECT_TRUE(boot.Start(c.arguments));
        EXPECT_EQ(GPULevelService::GetInstance()->GetLevel(), c.level);
        if (c.warns) {
            ASSERT_EQ(Dialogs().GetShown().size(), 1u);
            EXPECT_EQ(Dialogs().GetShown()[0].message,
                      L"The software can't run fully with this graphic card.\nYou will be able to mix videos but "
                      L"some functionality might not be available.");
            EXPECT_EQ(Dialogs().GetShown()[0].style, wxOK | wxICON_EXCLAMATION);
        } else {
            EXPECT_TRUE(Dialogs().GetShown().empty());
        }
        EXPECT_TRUE(boot.application->steps.empty());
        // Neither the switch nor its value is taken for a show to open: with -forcelevel 0 the
        // start file stays empty.
        EXPECT_TRUE(view->startFile.empty());
        EXPECT_FALSE(frame->GetIcon().IsOk()) << "no icon picture, no icon";
        TearDown();
        SetUp();
    }
}

TEST(BootAppTextFieldX11Test, OnlyTheToolkitsTextControlCountsAsATextField)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, L"fields");
    wxTextCtrl* text = new wxTextCtrl(frame, wxID_ANY);
    wxWindow* plain = new wxWindow(frame, wxID_ANY);
    EXPECT_TRUE(AbstractBootApp::IsTextControl(text));
    EXPECT_FALSE(AbstractBootApp::IsTextControl(plain));
    EXPECT_FALSE(AbstractBootApp::IsTextControl(frame));
    EXPECT_FALSE(AbstractBootApp::IsTextControl(nullptr));
    // Destroying the frame takes its two child windows with it, once the pending events have run.
    frame->Destroy();
    PumpPending();
}

TEST_F(BootAppX11Test, TheIdleWalkGoesThroughTheApplicationObject)
{
    // Start is not called, so the boot object exists without an application object, the state the
    // first half of this test needs.
    TestBootApp& boot = MakeApp();
    wxFrame* window = new wxFrame(nullptr, wxID_ANY, L"idle");
    wxWindow* child = new wxWindow(window, wxID_ANY);
    int idles = 0;
    child->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        ++idles;
        // Asking for more is what makes SendIdleEvents return true in the second half.
        event.RequestMore();
    });
    wxIdleEvent event;
    EXPECT_FALSE(boot.SendIdleEvents(window, event)) << "no application object yet";
    // The walk did not merely return false: the child window was never reached.
    EXPECT_EQ(idles, 0);

    ApplicationBase::Install(new RecordingApplication(L"bin:", {}));
    EXPECT_TRUE(boot.SendIdleEvents(window, event));
    EXPECT_EQ(idles, 1);
    window->Destroy();
    PumpPending();
}

TEST(CameraMenuX11Test, OnlyThePagesTheCameraHasAreOffered)
{
    class PagedCamera : public FakeCamera {
    public:
        PagedCamera() : FakeCamera(L"cam") {}
        // Pages 2 and 4 exist and the others don't, so the menu must skip the gaps: its positions
        // 0 and 1 carry the IDs 2 and 4. The ID is the page number, not the position.
        bool HasSetupPage(int page) override { return page == 2 || page == 4; }
    };
    PagedCamera camera;
    wxMenu menu;
    PVApplication application(L"bin:", {});
    application.AppendCameraMenu(&menu, &camera);
    ASSERT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetId(), 2);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), L"Setup Pin...");
    EXPECT_EQ(menu.FindItemByPosition(1)->GetId(), 4);
    EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabelText(), L"TV Tuner...");
}
