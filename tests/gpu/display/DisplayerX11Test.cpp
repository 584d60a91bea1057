// The displayer on the virtual X server: previews read back into three
// windows one presentation late, the windowed renderer never presenting, and
// frames presented to the full-screen output window; pictures are checked
// where the X server shows them.
#include "gpu/display/Displayer.h"
#include "gpu/display/DisplayerD3D.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/PointwisePicture.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/display/MonitorService.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/textures/TextureToBitmapConverter.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/display/W32Monitor.h"

#include "core/Memory.h"
#include "core/pixels/W32BlitterService.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/TestControls.h"

#include "tests/gpu/display/FakeDisplays.h"
#include "tests/support/ServiceFixture.h"
#include "tests/support/UiTestSupport.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// Runs a displayer against real windows and judges it by the pixels those windows end up showing.
// The base fixture sets up the services and three child windows as previews; its two descendants
// add a renderer, one made for the first preview, the other for a full-screen window on a scripted
// monitor. A test fills targets with plain colours, presents them and reads the windows back.
// Pictures for the previews travel as queued user-interface events, so those events must run
// before a preview is read. Preview scale, window sizes and window placement are set before the
// displayer is made, and renderers go before the windows and services they use.
constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 120;

struct DisplayerFixture : ::testing::Test {
    // The order matters: the services come first, then windows that have really been painted, and
    // last the hand-over of those windows to the displayer service.
    void SetUp() override
    {
        // A null name takes the server from the DISPLAY environment variable. This connection is
        // the fixture's own, used to read pixels.
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // The three singletons are dropped here as well as in TearDown, so a preview scale or
        // window pointers set by an earlier test cannot carry over.
        DeleteSingleton<DisplayerService>();
        DeleteSingleton<GPUEnginePreferencesService>();
        DeleteSingleton<GPULevelService>();
        // Preview sizes are clamped to what the card holds.
        GPULevelService::GetInstance()->ApplyCaps(ServiceFixture::Card(true, 4096));
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        InstallW32MonitorService();
        // The width is three previews and four gaps of 10: 3 * 160 + 40 = 520. The height of 140
        // leaves 10 above and below.
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(3 * kPreviewWidth + 40, kPreviewHeight + 20));
        for (int i = 0; i < 3; ++i) {
            // The left edges fall at 10, 180 and 350, so the last preview ends at 510. The frame
            // owns these children and deletes them with itself, which is why TearDown destroys the
            // frame alone.
            previews[i] = new wxWindow(frame, wxID_ANY, wxPoint(10 + i * (kPreviewWidth + 10), 10),
                                       wxSize(kPreviewWidth, kPreviewHeight));
            // The index is captured by value because the loop variable is gone by the time a paint
            // arrives.
            previews[i]->Bind(wxEVT_PAINT, [this, i](wxPaintEvent&) {
                // A paint handler has to create a wxPaintDC even when it draws nothing; otherwise
                // the area can stay marked as needing a repaint.
                wxPaintDC dc(previews[i]);
                ++exposed;
            });
        }
        frame->Show();
        // Drawing into a window not yet on the screen would be lost, so the setup waits for three
        // paints, counted over the previews together.
        ASSERT_TRUE(PumpUntil([&] { return exposed >= 3; }));
        // The order is master, deck A, deck B, the same as the arguments of Present and the
        // indices of Preview and Paints.
        DisplayerService::GetInstance()->SetPreviewWindows(previews[0], previews[1], previews[2]);
    }
    void TearDown() override
    {
        // Scripted device losses are held outside the fixture; left set, they would strike the
        // next test's device.
        d3d9::test::ResetControls();
        // The displayer service holds the preview windows, so it goes before the frame that owns
        // them. The monitor, blitter and memory services follow the windows, in the reverse of
        // their installation.
        DeleteSingleton<DisplayerService>();
        DeleteSingleton<GPUEnginePreferencesService>();
        DeleteSingleton<GPULevelService>();
        if (frame)
            frame->Destroy();
        // Destroy puts off deleting a top-level window, so the events still queued get their turn
        // here, while the blitter and memory services are installed. Passing true keeps wx from
        // complaining if a yield is already running.
        wxTheApp->Yield(true);
        UninstallMonitorService();
        BlitterService::Uninstall();
        Memory::Uninstall();
        if (display)
            XCloseDisplay(display);
    }

    // A render target cleared to one colour (0xAARRGGBB).
    std::unique_ptr<GPU::RenderTarget2D> Target(GPU::Renderer* renderer, std::uint32_t argb)
    {
        // The target is 64 by 48, unlike any preview. With a single colour throughout, scaling
        // cannot change the pixel a test reads.
        std::unique_ptr<GPU::RenderTarget2D> target(
            GPU::CreateRenderTarget2D(renderer, IntSize(64, 48), GPU::kFormatARGB32, L"target"));
        EXPECT_FALSE(target->errorFlag);
        Paint(renderer, target.get(), argb);
        return target;
    }
    // Also used to overwrite a target already presented, which tells a picture read back earlier
    // from the target's present contents. The cast needs a Direct3D renderer, which is what the
    // fixture's service makes.
    static void Paint(GPU::Renderer* renderer, GPU::RenderTarget2D* target, std::uint32_t argb)
    {
        EXPECT_EQ(renderer->BeginSceneOnTexture(target), GPU::kSuccess);
        // No rectangles means the whole viewport is cleared. With only the target flag given, the
        // depth 1.0 and stencil 0 are ignored.
        static_cast<GPU::RendererD3D*>(renderer)->GetDevice()->Clear(0, nullptr, d3d9::kClearTarget, argb, 1.0f, 0);
        EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
    }
    // Counted by the device, so a renderer made anew starts with its own count.
    static int PresentCount(GPU::Renderer* renderer)
    {
        return static_cast<GPU::RendererD3D*>(renderer)->GetDevice()->GetPresentCount();
    }
    // The window's pixel as 0xRRGGBB.
    unsigned long Pixel(Window window, int x, int y)
    {
        return WindowPixel(display, window, x, y);
    }
    // What preview i shows at its centre, after the queued repaints ran.
    unsigned long Preview(int i)
    {
        // Pictures wait as events for the user-interface thread, so reading without this would
        // give the window's older contents. It also means that calling Preview can raise what
        // Paints returns.
        wxTheApp->ProcessPendingEvents();
        wxClientDC screen(previews[i]);
        wxBitmap bitmap(1, 1, 24);
        wxMemoryDC memory(bitmap);
        const wxSize client = previews[i]->GetClientSize();
        // Copies a single pixel from the window itself, at (80, 60) for a client area of 160 by
        // 120.
        memory.Blit(0, 0, 1, 1, &screen, client.x / 2, client.y / 2);
        // The bitmap must be released from the memory DC before it is converted.
        memory.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        // Packs the channels as 0xRRGGBB: red 255, green 255 and blue 0 give 0xFFFF00.
        return (static_cast<unsigned long>(image.GetRed(0, 0)) << 16) | (image.GetGreen(0, 0) << 8) |
               image.GetBlue(0, 0);
    }
    // Runs no events itself, so a count taken before any event processing shows whether something
    // was drawn straight from Present.
    int Paints(int i) { return DisplayerService::GetInstance()->GetPreview(i)->GetPaintCount(); }
    // The caller owns the displayer and must let it go before its renderer. The tests hold it in a
    // local, which ends before TearDown resets the renderer.
    std::unique_ptr<Displayer> MakeDisplayer(GPU::Renderer* renderer)
    {
        std::unique_ptr<Displayer> displayer(DisplayerService::GetInstance()->CreateDisplayer(renderer));
        EXPECT_TRUE(displayer);
        EXPECT_FALSE(displayer->errorFlag);
        return displayer;
    }

    Display* display = nullptr;
    wxFrame* frame = nullptr;
    wxWindow* previews[3] = {};
    int exposed = 0;  // paints of the previews' own; later exposures count on
    // Being in the base, it outlives the renderers that the derived fixtures hold as members.
    GPU::ServiceD3D service;
};

// Windowed: the renderer is made for the master preview window, as the
// engine does without full-screen output.
struct WindowedDisplayer : DisplayerFixture {
    void SetUp() override
    {
        DisplayerFixture::SetUp();
        // The monitor list is filled before the service is asked for the properties belonging to a
        // window. No scripted displays are in place here.
        ASSERT_TRUE(MonitorService::Get()->ListMonitors());
        std::unique_ptr<DisplayProperties> p(MonitorService::Get()->GetDisplayProperties(previews[0]));
        renderer.reset(service.CreateRenderer(*p, IntSize(p->width, p->height), {}));
        ASSERT_TRUE(renderer);
    }
    void TearDown() override
    {
        // The renderer was made for a preview window, so it goes before the base destroys that
        // window.
        renderer.reset();
        DisplayerFixture::TearDown();
    }
    std::unique_ptr<GPU::Renderer> renderer;
};

TEST_F(WindowedDisplayer, ThreePreviewsShowTheReadBackPicturesOnePresentationLateWithoutPresenting)
{
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    EXPECT_EQ(displayer->name, L"Displayer");
    EXPECT_EQ(displayer->previewSize, IntSize(kPreviewWidth, kPreviewHeight));
    EXPECT_FALSE(displayer->previewsDisabled);
    auto main = Target(renderer.get(), 0xFFFF0000u), deckA = Target(renderer.get(), 0xFF00FF00u),
         deckB = Target(renderer.get(), 0xFF0000FFu);

    // Starts the read-backs and returns with the pictures still under way, hence no paint yet.
    EXPECT_EQ(displayer->Present(main.get(), deckA.get(), deckB.get()), GPU::kSuccess);
    EXPECT_EQ(Paints(0), 0) << "the first frame shows at the next presentation";
    // The next frame draws over the same targets: the previews show them as
    // they were at the first presentation.
    Paint(renderer.get(), main.get(), 0xFFFFFF00u);
    EXPECT_EQ(displayer->Present(main.get(), deckA.get(), deckB.get()), GPU::kSuccess);
    // Red, although the target is yellow by now: the picture was taken at the first presentation
    // and not when it was shown.
    EXPECT_EQ(Preview(0), 0xFF0000ul);
    EXPECT_EQ(Preview(1), 0x00FF00ul);
    EXPECT_EQ(Preview(2), 0x0000FFul);
    EXPECT_EQ(PresentCount(renderer.get()), 0);

    // Missing pictures turn the previews black within this very call. The yellow frame still under
    // way from the second presentation is not what stays on show.
    EXPECT_EQ(displayer->Present(nullptr, nullptr, nullptr), GPU::kSuccess);
    EXPECT_EQ(Preview(0), 0x000000ul);
    EXPECT_EQ(Preview(1), 0x000000ul);
    EXPECT_EQ(Preview(2), 0x000000ul);
    EXPECT_EQ(PresentCount(renderer.get()), 0);
}

TEST_F(WindowedDisplayer, EachPreviewIsReadAtItsOwnSizeAndAPendingPictureDrawnAtIt)
{
    // The three previews now differ in size and the last also in shape, so one size shared by the
    // converters would be noticed below.
    previews[1]->SetSize(80, 60);
    previews[2]->SetSize(100, 50);
    // The sizes reach the displayer service through events. Waiting for the window resized last
    // keeps the displayer from being made with the old ones.
    PumpUntil([] { return DisplayerService::GetInstance()->GetPreview(2)->GetClientSize() == IntSize(100, 50); });
    // Until now the level service went by the caps made up in SetUp; from here it goes by those of
    // this renderer.
    GPULevelService::GetInstance()->ApplyCaps(renderer->GetCaps());
    GPU::PointwisePasses::SetTestControls(true, false);
    ASSERT_TRUE(GPU::PointwisePasses::Create(renderer.get()));
    const std::unique_ptr<Displayer> made = MakeDisplayer(renderer.get());
    auto* displayer = static_cast<DisplayerD3D*>(made.get());
    EXPECT_EQ(displayer->converters[0]->size, IntSize(kPreviewWidth, kPreviewHeight));
    EXPECT_EQ(displayer->converters[1]->size, IntSize(80, 60));
    EXPECT_EQ(displayer->converters[2]->size, IntSize(100, 50));

    // Deck A's picture is a negative not drawn yet: it is drawn at its
    // preview's size only, its own target keeping what it held.
    static const GPU::PointwiseFunction negative = {
        "negative", 1, "float4 negative(float4 a, float4 b, float4 k) { return float4(1.0 - a.rgb, 1.0); }"};
    ASSERT_TRUE(GPU::PointwisePasses::Active()->Prepare(negative));
    // Pictures larger than the previews, as the engine's are.
    const auto large = [&](std::uint32_t argb) {
        std::unique_ptr<GPU::RenderTarget2D> target(
            GPU::CreateRenderTarget2D(renderer.get(), IntSize(256, 192), GPU::kFormatARGB32, L"large"));
        Paint(renderer.get(), target.get(), argb);
        return target;
    };
    // The colour of own is used by no other picture here. It is the node's own target, which must
    // stay undrawn.
    auto main = large(0xFFFF0000u), green = large(0xFF00FF00u), own = large(0xFF123456u), blue = large(0xFF0000FFu);
    GPU::PointwiseStage stage;
    stage.function = &negative;
    GPU::PointwiseNode node;
    d3d9::Device* device = static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice();
    // Two rounds, because the first round's pictures show at the second presentation. The node is
    // set afresh in each, and the work counts must be the same both times.
    for (int frame = 0; frame < 2; ++frame) {
        node.Set(stage, GPU::Picture(static_cast<GPU::Texture2D*>(green.get())), GPU::Picture(), own.get(), nullptr);
        // The device's counters run on, so the work of one presentation is the difference between
        // two readings.
        const d3d9::WorkCounts before = device->GetWorkCounts();
        EXPECT_EQ(displayer->PresentPictures(GPU::Picture(static_cast<GPU::Texture2D*>(main.get())),
                                             GPU::Picture(&node), GPU::Picture(static_cast<GPU::Texture2D*>(blue.get()))),
                  GPU::kSuccess);
        const d3d9::WorkCounts after = device->GetWorkCounts();
        EXPECT_EQ(after.fullTargetDraws - before.fullTargetDraws, 1u) << "deck A at 80 by 60";
        EXPECT_EQ(after.copies - before.copies, 2u) << "the master and deck B, scaled";
        // Drawing the node at preview size must not mark it as drawn, or a later user would take
        // its own target for finished.
        EXPECT_FALSE(node.IsDrawn());
    }
    EXPECT_EQ(Preview(1), 0xFF00FFul);
    EXPECT_EQ(Preview(2), 0x0000FFul);
    // The passes were created on this renderer and have to go before TearDown releases it; the
    // test controls are then put back for later tests.
    GPU::PointwisePasses::Release();
    GPU::PointwisePasses::SetTestControls(false, false);
}

TEST_F(WindowedDisplayer, HandedOverThePreviewsShowTheFrameJustPresented)
{
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    auto main = Target(renderer.get(), 0xFFFF0000u), deckA = Target(renderer.get(), 0xFF00FF00u),
         deckB = Target(renderer.get(), 0xFF0000FFu);
    EXPECT_EQ(displayer->HandOverPreviews(), GPU::kSuccess) << "nothing under way yet";
    EXPECT_EQ(Paints(0), 0);

    EXPECT_EQ(displayer->Present(main.get(), deckA.get(), deckB.get()), GPU::kSuccess);
    // Ends the read-back just started, so the frame shows without a second presentation.
    EXPECT_EQ(displayer->HandOverPreviews(), GPU::kSuccess);
    EXPECT_EQ(Preview(0), 0xFF0000ul);
    EXPECT_EQ(Preview(1), 0x00FF00ul);
    EXPECT_EQ(Preview(2), 0x0000FFul);

    // The next presentation, with nothing left under way, hands over no
    // stale frame: the previews keep the picture until it is handed over.
    Paint(renderer.get(), main.get(), 0xFFFFFF00u);
    // Noted because an unchanged colour alone would not reveal a repaint with the same red.
    // Preview runs the queued events before the count is compared.
    const int paints = Paints(0);
    EXPECT_EQ(displayer->Present(main.get(), deckA.get(), deckB.get()), GPU::kSuccess);
    EXPECT_EQ(Preview(0), 0xFF0000ul);
    EXPECT_EQ(Paints(0), paints);
    EXPECT_EQ(displayer->HandOverPreviews(), GPU::kSuccess);
    EXPECT_EQ(Preview(0), 0xFFFF00ul);
    EXPECT_EQ(PresentCount(renderer.get()), 0);
}

TEST_F(WindowedDisplayer, AFailedReadBackSkipsOnlyItsPreview)
{
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    auto main = Target(renderer.get(), 0xFFFF0000u), deck = Target(renderer.get(), 0xFF00FF00u);
    // Presented twice so that green is really on show before the failure; after one presentation
    // it would still be under way.
    ASSERT_EQ(displayer->Present(main.get(), deck.get(), deck.get()), GPU::kSuccess);
    ASSERT_EQ(displayer->Present(main.get(), deck.get(), deck.get()), GPU::kSuccess);
    ASSERT_EQ(Preview(1), 0x00FF00ul);

    // A texture of another renderer cannot be read back here.
    DisplayProperties offScreen;
    // Default properties give a renderer without a window. It is declared before its target, so
    // the target is destroyed first.
    std::unique_ptr<GPU::Renderer> other(service.CreateRenderer(offScreen, IntSize(64, 48), {}));
    auto foreign = Target(other.get(), 0xFFFFFFFFu);
    auto blue = Target(renderer.get(), 0xFF0000FFu);
    // The error is returned although the master and deck B were read back, so a failed Present
    // does not mean that no preview changed.
    EXPECT_EQ(displayer->Present(blue.get(), foreign.get(), blue.get()), GPU::kErrOtherRenderer);
    EXPECT_EQ(displayer->Present(blue.get(), foreign.get(), blue.get()), GPU::kErrOtherRenderer);
    EXPECT_EQ(Preview(0), 0x0000FFul);
    EXPECT_EQ(Preview(1), 0x00FF00ul) << "keeps its last picture";
    EXPECT_EQ(Preview(2), 0x0000FFul);
}

// The displayer goes after one presentation: its last frame still reaches the previews.
TEST_F(DisplayerFixture, TheRenderThreadOnlyHandsPicturesOver)
{
    // Renderer, target and displayer are made and destroyed on this thread. The displayer is
    // declared last and so goes first, with the renderer and target still alive.
    std::thread renderThread([this] {
        DisplayProperties offScreen;
        std::unique_ptr<GPU::Renderer> renderer(service.CreateRenderer(offScreen, IntSize(64, 48), {}));
        ASSERT_TRUE(renderer);
        auto main = Target(renderer.get(), 0xFFFFFF00u);
        std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
        EXPECT_EQ(displayer->Present(main.get(), nullptr, main.get()), GPU::kSuccess);
    });
    // The user-interface thread is blocked here and runs no events, so the pictures can only be
    // waiting once the thread has ended.
    renderThread.join();
    EXPECT_EQ(Paints(0), 0) << "nothing drawn until the user-interface thread runs its events";
    EXPECT_EQ(Preview(0), 0xFFFF00ul);
    EXPECT_EQ(Preview(1), 0x000000ul);
    EXPECT_EQ(Preview(2), 0xFFFF00ul);
}

// Full screen on the first of two scripted monitors; the main window lies
// on the second unless a test moves it.
struct FullScreenDisplayer : DisplayerFixture {
    void SetUp() override
    {
        DisplayerFixture::SetUp();
        // Added first, the output gets handle 1 and the main monitor handle 2. The output begins
        // at y = 200, below the main window's 140 rows, so neither window covers the other.
        displays.Add(L"OUT", L"Output", 400, 200, 320, 240, true);
        displays.Add(L"MAIN", L"Main", 0, 0, 400, 200, false);
        ASSERT_TRUE(MonitorService::Get()->ListMonitors());
        monitor = static_cast<W32Monitor*>(MonitorService::Get()->GetFirst());
        // No change of resolution is asked for; 320 by 240 is already the monitor's size.
        ASSERT_TRUE(monitor->StartFullScreen({false, 320, 240, false}));
        // The output window exists only after the full-screen start, so it can be placed on its
        // monitor no earlier. The values are monitor handles, which count from 1, and not adapter
        // numbers.
        displays.windows[monitor->GetWindow()] = 1;
        displays.windows[DisplayerService::GetInstance()->GetPreview(0)->GetNativeWindow()] = 2;
        renderer.reset(service.CreateRenderer(*monitor->GetDisplayProperties(), IntSize(320, 240), {}));
        ASSERT_TRUE(renderer);
    }
    void TearDown() override
    {
        // The renderer presents into the output window and must be gone before that window closes.
        renderer.reset();
        if (monitor)
            monitor->StopFullScreen();
        DisplayerFixture::TearDown();
    }
    unsigned long Output(int x, int y)
    {
        // Waits until the server has handled this connection's requests; False keeps the events
        // already received.
        XSync(display, False);
        return Pixel(monitor->GetWindow(), x, y);
    }

    // Installs itself when the fixture is constructed, before SetUp lists any monitors.
    FakeDisplays displays;
    W32Monitor* monitor = nullptr;
    std::unique_ptr<GPU::Renderer> renderer;
};

TEST_F(FullScreenDisplayer, FramesReachTheOutputWindowAndThePreviews)
{
    // Half of 160 by 120 is 80 by 60: the pictures are read back smaller, and the previews stretch
    // them to their windows.
    GPUEnginePreferencesService::GetInstance()->SetPreviewScale(0.5f);
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    EXPECT_EQ(displayer->previewSize, IntSize(kPreviewWidth / 2, kPreviewHeight / 2));
    auto main = Target(renderer.get(), 0xFFFF0000u), deck = Target(renderer.get(), 0xFF00FF00u);

    EXPECT_EQ(displayer->Present(main.get(), deck.get(), nullptr), GPU::kSuccess);
    EXPECT_EQ(displayer->Present(main.get(), deck.get(), nullptr), GPU::kSuccess);
    EXPECT_EQ(PresentCount(renderer.get()), 2);
    // Two points near opposite corners of the 320 by 240 window show that the 64 by 48 target is
    // stretched over all of it.
    EXPECT_EQ(Output(4, 4), 0xFF0000ul);
    EXPECT_EQ(Output(316, 236), 0xFF0000ul);
    EXPECT_EQ(Preview(0), 0xFF0000ul);
    EXPECT_EQ(Preview(1), 0x00FF00ul);
    EXPECT_EQ(Preview(2), 0x000000ul);

    EXPECT_EQ(displayer->Present(nullptr, nullptr, nullptr), GPU::kSuccess);
    // The output turns black with this presentation itself; the delay of one frame belongs to the
    // previews.
    EXPECT_EQ(Output(160, 120), 0x000000ul);
}

TEST_F(FullScreenDisplayer, MainWindowOnTheOutputsAdapterGetsNoPreviews)
{
    // Moves the main window to handle 1, the output's monitor, before the displayer is made.
    displays.windows[DisplayerService::GetInstance()->GetPreview(0)->GetNativeWindow()] = 1;
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    auto main = Target(renderer.get(), 0xFF00FF00u);
    EXPECT_EQ(displayer->Present(main.get(), main.get(), main.get()), GPU::kSuccess);
    // Paints does not run events, so they are run here; otherwise a count of 0 would prove
    // nothing.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(Output(160, 120), 0x00FF00ul);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Paints(i), 0);
}

// The preferences' preview step 0 (PREVIEWQ 0) is how a slow machine saves
// the previews' cost; step 1 gives them back at full size.
TEST_F(FullScreenDisplayer, PreviewStepZeroStopsThePreviewsAndStepOneBringsThemBack)
{
    auto main = Target(renderer.get(), 0xFF00FF00u);
    // A scale of 0 disables the previews and leaves a preview size of 1 by 1, not an empty one.
    GPUEnginePreferencesService::GetInstance()->SetPreviewScale(0.0f);
    {
        const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
        EXPECT_TRUE(displayer->previewsDisabled);
        EXPECT_EQ(displayer->previewSize, IntSize(1, 1));
        // One presentation is enough for black, since no read-back has to be waited for.
        EXPECT_EQ(displayer->Present(main.get(), main.get(), main.get()), GPU::kSuccess);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Preview(i), 0x000000ul) << "no read-back, black: " << i;
    }
    GPUEnginePreferencesService::GetInstance()->SetPreviewScale(1.0f);
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    EXPECT_FALSE(displayer->previewsDisabled);
    // With read-backs on again, it takes the second presentation to show the first one's green.
    EXPECT_EQ(displayer->Present(main.get(), main.get(), main.get()), GPU::kSuccess);
    EXPECT_EQ(displayer->Present(main.get(), main.get(), main.get()), GPU::kSuccess);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Preview(i), 0x00FF00ul) << i;
}

TEST_F(FullScreenDisplayer, PreviewsOffAtOnePixelAndALostDeviceFirst)
{
    GPUEnginePreferencesService::GetInstance()->SetPreviewScale(0.0f);
    {
        const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
        EXPECT_TRUE(displayer->previewsDisabled);
        auto main = Target(renderer.get(), 0xFFFF0000u);
        EXPECT_EQ(displayer->Present(main.get(), main.get(), main.get()), GPU::kSuccess);
        // Disabled previews leave the output untouched: it still gets the picture.
        EXPECT_EQ(Output(160, 120), 0xFF0000ul);
        EXPECT_EQ(Preview(0), 0x000000ul);
    }

    // The second read-back finds the device lost: nothing more is drawn or
    // presented, and the loss is what the frame reports.
    GPUEnginePreferencesService::GetInstance()->SetPreviewScale(1.0f);
    // The old renderer goes before the controls are set, so the scripted loss meets the device
    // created after them.
    renderer.reset();
    d3d9::test::Controls controls;
    // The master's read-back is the first and deck A's the second, so the loss falls in the middle
    // of the first Present.
    controls.lostOnReadBack = 2;
    d3d9::test::SetControls(controls);
    renderer.reset(service.CreateRenderer(*monitor->GetDisplayProperties(), IntSize(320, 240), {}));
    ASSERT_TRUE(renderer);
    const std::unique_ptr<Displayer> displayer = MakeDisplayer(renderer.get());
    auto main = Target(renderer.get(), 0xFF0000FFu);
    EXPECT_EQ(displayer->Present(main.get(), main.get(), main.get()), GPU::kErrDeviceLost);
    // A count of 0 shows that the read-backs come before the output is presented.
    EXPECT_EQ(PresentCount(renderer.get()), 0);
}

} // namespace
