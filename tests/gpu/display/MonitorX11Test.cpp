// The monitor service on the virtual X server: its one screen, the output
// window opening and closing on it, and frames presented into that window.
#include "gpu/GPULevelService.h"
#include "gpu/display/MonitorService.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "gpu/display/W32Monitor.h"
#include "platform/monitors/OutputWindow.h"
#include "tests/support/UiTestSupport.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <memory>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Each test gets a fresh X connection and a freshly installed monitor service. The connection is
// the fixture's own, so window checks ask the X server directly instead of relying on what the
// service reports.
struct MonitorX11Fixture : ::testing::Test {
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        InstallW32MonitorService();
        ASSERT_TRUE(MonitorService::Get()->ListMonitors());
        ASSERT_EQ(MonitorService::Get()->GetCount(), 1);
        // The pointer is borrowed from the service and the fixture never deletes it. The cast is
        // unchecked and relies on InstallW32MonitorService having just been called.
        monitor = static_cast<W32Monitor*>(MonitorService::Get()->GetFirst());
    }
    void TearDown() override
    {
        UninstallMonitorService();
        // TearDown also runs when an ASSERT in SetUp failed, so the display may still be null
        // here.
        if (display)
            XCloseDisplay(display);
    }
    // Read from the server at each call, so the expectations hold for any size of virtual screen.
    int ScreenWidth() const { return DisplayWidth(display, DefaultScreen(display)); }
    int ScreenHeight() const { return DisplayHeight(display, DefaultScreen(display)); }
    // The window's pixel as 0xRRGGBB.
    unsigned long Pixel(Window window, int x, int y)
    {
        return WindowPixel(display, window, x, y);
    }

    Display* display = nullptr;
    W32Monitor* monitor = nullptr;
    bool exposed = false;  // outlives the test's windows and their late paints
};

TEST_F(MonitorX11Fixture, ListsTheScreenWithItsModeAndName)
{
    const MonitorInfo info = monitor->GetInfo();
    EXPECT_EQ(info.name, L"1- screen");
    EXPECT_EQ(monitor->GetDeviceId(), L"screen");
    EXPECT_EQ(info.adapter, 0);
    EXPECT_TRUE(info.primary);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, ScreenWidth());
    EXPECT_EQ(info.height, ScreenHeight());
    EXPECT_EQ(info.bitsPerPixel, DefaultDepth(display, DefaultScreen(display)));

    // Set once any listed resolution matches the screen in both width and height; the position in
    // the list does not matter.
    bool screenSize = false;
    IteratorPtr<MonitorResolution> it(monitor->GetResolutions().CreateIterator());
    for (; !it->IsDone(); it->Next())
        screenSize = screenSize || (it->Current()->width == ScreenWidth() && it->Current()->height == ScreenHeight());
    EXPECT_TRUE(screenSize);
    EXPECT_EQ(MonitorService::Get()->FindMonitorByName(L"1- screen"), monitor);
}

TEST_F(MonitorX11Fixture, OutputWindowOpensOverTheMonitorAndCloses)
{
    // The requested 640x480 deliberately differs from the window's size: the window is expected to
    // cover the screen, while the display properties below keep 640x480.
    ASSERT_TRUE(monitor->StartFullScreen({false, 640, 480, false}));
    const Window window = monitor->GetWindow();
    ASSERT_NE(window, 0ul);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(attributes.override_redirect) << "no frame, no window manager focus";
    EXPECT_EQ(attributes.width, ScreenWidth());
    EXPECT_EQ(attributes.height, ScreenHeight());
    monitors::Rect rect;
    ASSERT_TRUE(monitors::GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(display, window, &title));
    EXPECT_STREQ(title, "VideoOutput");
    // XFetchName allocates the string, and Xlib memory has to go back through XFree.
    XFree(title);

    // A plain pointer that the test does not delete. It is read only before StopFullScreen, after
    // which the monitor returns null.
    const DisplayProperties* p = monitor->GetDisplayProperties();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->outputWindow);
    EXPECT_EQ(p->window, window);
    EXPECT_EQ(p->width, 640);
    EXPECT_EQ(p->height, 480);
    EXPECT_EQ(p->exclusive, 0);
    EXPECT_EQ(p->adapter, 0);
    EXPECT_EQ(MonitorService::Get()->FindMonitorForWindow(window), monitor);

    EXPECT_TRUE(monitor->StopFullScreen());
    EXPECT_EQ(monitor->GetWindow(), 0ul);
    EXPECT_EQ(monitor->GetDisplayProperties(), nullptr);
    // The saved id now names a destroyed window. Looking it up must fail cleanly: false for the
    // rectangle and -1 for the adapter, since 0 is a real adapter.
    EXPECT_FALSE(monitors::GetWindowRect(window, &rect)) << "the window is gone";
    EXPECT_EQ(MonitorService::Get()->GetAdapterForWindow(window), -1);
}

TEST_F(MonitorX11Fixture, FramesReachTheOutputWindow)
{
    ASSERT_TRUE(monitor->StartFullScreen({false, 320, 240, false}));
    {
        // The inner block ends the renderer first and then the service, both before StopFullScreen
        // takes away the window they present into.
        GPU::ServiceD3D service;
        std::unique_ptr<GPU::Renderer> renderer(
            service.CreateRenderer(*monitor->GetDisplayProperties(), IntSize(320, 240), {}));
        ASSERT_TRUE(renderer);
        ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
        renderer->ClearColor(GPU::Color(0, 1, 0, 1));
        renderer->EndScene();
        EXPECT_EQ(renderer->Present(), GPU::kSuccess);
        XSync(display, False);
        // The back buffer is stretched over the whole monitor.
        EXPECT_EQ(Pixel(monitor->GetWindow(), 5, 5), 0x00FF00ul);
        // The corner opposite the first sample. On a screen larger than 320x240, a frame copied
        // unscaled to the top left would pass the first check and fail this one.
        EXPECT_EQ(Pixel(monitor->GetWindow(), ScreenWidth() - 5, ScreenHeight() - 5), 0x00FF00ul);
    }
    EXPECT_TRUE(monitor->StopFullScreen());
}

TEST_F(MonitorX11Fixture, DisplayPropertiesOfAUserInterfaceWindow)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxPoint(20, 20), wxSize(300, 200));
    auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(10, 10), wxSize(160, 120));
    new wxPanel(frame, wxID_ANY, wxPoint(180, 10), wxSize(60, 60));  // keeps the first from filling the frame
    // The panel pointer is captured by value because a late paint may come when the local variable
    // is gone. A wx paint handler has to create a wxPaintDC even if it draws nothing.
    panel->Bind(wxEVT_PAINT, [this, panel](wxPaintEvent&) {
        wxPaintDC dc(panel);
        exposed = true;
    });
    frame->Show();
    // Waits for the first paint, so the panel is really on screen before its X window and size are
    // queried.
    ASSERT_TRUE(PumpUntil([&] { return exposed; }));

    // Unlike the monitor's own properties above, these belong to the caller, hence the unique_ptr.
    std::unique_ptr<DisplayProperties> p(MonitorService::Get()->GetDisplayProperties(panel));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 160);
    EXPECT_EQ(p->height, 120);
    EXPECT_NE(p->window, 0ul);
    EXPECT_FALSE(p->outputWindow);
    EXPECT_EQ(p->exclusive, 0);
    EXPECT_EQ(p->adapter, 0);
    monitors::Rect rect;
    ASSERT_TRUE(monitors::GetWindowRect(p->window, &rect));
    EXPECT_EQ(rect.right - rect.left, 160);
    // The level probe asks through the source installed with the service.
    ASSERT_NE(WindowDisplayPropertiesSource::Get(), nullptr);
    std::unique_ptr<DisplayProperties> main(WindowDisplayPropertiesSource::Get()->GetDisplayProperties(frame));
    EXPECT_EQ(main->width, 300);
    EXPECT_EQ(main->adapter, 0);
    // Destroy only schedules a top-level window for deletion, and its panels go with it. The Yield
    // lets that happen before TearDown removes the service.
    frame->Destroy();
    wxTheApp->Yield(true);
}

} // namespace
