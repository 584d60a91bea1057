// Pictures handed to a preview window from another thread are drawn on the
// user-interface thread, the newest one only, and a slow drawing never holds
// up the thread that hands them over.
#include "gpu/display/PreviewWindow.h"

#include "core/Memory.h"
#include "core/pixels/W32BlitterService.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Gate.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/Watchdog.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A 32-bit picture of one colour (blue, green, red bytes).
std::unique_ptr<PixelBuffer> Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::unique_ptr<PixelBuffer> picture(PixelBuffer::Create(width, height, PixelKindBgra32, true));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->GetData() + y * picture->GetBytesPerRow() + x * 4;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 0;
        }
    return picture;
}

// The installed blitter, but each drawing onto a window or into an image
// first passes a gate, as behind a slow X server.
class GatedBlitter : public W32BlitterService {
public:
    void ToWindow(const PixelBuffer* src, wxWindow* window) override
    {
        gate.Pass();
        W32BlitterService::ToWindow(src, window);
    }
    void ToImage(const PixelBuffer* src, wxImage& image) override
    {
        gate.Pass();
        W32BlitterService::ToImage(src, image);
    }

    Gate gate{false};
};

struct PreviewFixture : ::testing::Test {
    void SetUp() override
    {
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        frame = new wxFrame(nullptr, wxID_ANY, "previews");
        view = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight));
        frame->SetClientSize(kWidth, kHeight);
        view->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
            wxPaintDC dc(view);
            exposed = true;
        });
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return exposed; }));
        preview = PreviewWindow::Create(view);
    }
    void TearDown() override
    {
        preview.reset();
        frame->Destroy();
        wxTheApp->Yield(true);
        BlitterService::Uninstall();
        Memory::Uninstall();
    }
    // The window's pixel at (x, y) as the X server shows it, 0xRRGGBB.
    unsigned long Shown(int x, int y)
    {
        wxClientDC screen(view);
        wxBitmap bitmap(1, 1, 24);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, 1, 1, &screen, x, y);
        memory.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        return (static_cast<unsigned long>(image.GetRed(0, 0)) << 16) | (image.GetGreen(0, 0) << 8) |
               image.GetBlue(0, 0);
    }

    bool exposed = false;
    wxFrame* frame = nullptr;
    wxWindow* view = nullptr;
    std::shared_ptr<PreviewWindow> preview;
};

TEST_F(PreviewFixture, PicturesFromAnotherThreadAreDrawnOnTheUserInterfaceThread)
{
    EXPECT_EQ(preview->GetClientSize(), IntSize(kWidth, kHeight));
    EXPECT_NE(preview->GetNativeWindow(), 0ul);

    const std::unique_ptr<PixelBuffer> red = Solid(kWidth, kHeight, 255, 0, 0);
    const std::unique_ptr<PixelBuffer> blue = Solid(4, 3, 0, 0, 255);
    std::thread renderThread([&] {
        EXPECT_TRUE(preview->Post(*red));
        EXPECT_TRUE(preview->Post(*blue));  // replaces red before any repaint
    });
    renderThread.join();
    EXPECT_EQ(preview->GetPaintCount(), 0) << "nothing is drawn on the posting thread";

    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(preview->GetPaintCount(), 1) << "one repaint for both pictures";
    EXPECT_EQ(Shown(2, 2), 0x0000FFul);
    EXPECT_EQ(Shown(kWidth - 2, kHeight - 2), 0x0000FFul) << "stretched over the client area";
}

// The render thread posts while the user-interface thread's drawing is held
// at the gate, and only then opens it: a Post that waited for the drawing
// would never return (the watchdog ends the test).
TEST_F(PreviewFixture, APostIsNotHeldUpByADrawingThatTakesLong)
{
    Watchdog watchdog;
    const std::unique_ptr<PixelBuffer> red = Solid(kWidth, kHeight, 255, 0, 0);
    const std::unique_ptr<PixelBuffer> blue = Solid(kWidth, kHeight, 0, 0, 255);
    struct Case {
        const char* drawing;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"the posted repaint", [&] { wxTheApp->ProcessPendingEvents(); }},
        {"a repaint of the window",
         [&] {
             wxClientDC dc(view);
             preview->Redraw(dc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        auto* blitter = new GatedBlitter;
        BlitterService::Install(blitter);
        ASSERT_TRUE(preview->Post(*red));
        bool posted = false;
        std::thread renderThread([&] {
            blitter->gate.WaitUntilReached();
            posted = preview->Post(*blue);
            blitter->gate.Open();
        });
        c.draw();
        renderThread.join();
        EXPECT_TRUE(posted);

        // The picture posted meanwhile is the next one drawn.
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(Shown(kWidth / 2, kHeight / 2), 0x0000FFul);
        BlitterService::Install(new W32BlitterService);
    }
}

// The drawing takes the posted buffer and hands the one it showed back to
// the posts: once both have grown, a post allocates nothing (with a repaint
// still queued, so that no call is queued either).
TEST_F(PreviewFixture, PostsAllocateNothingOnceBothBuffersHaveGrown)
{
    const std::unique_ptr<PixelBuffer> red = Solid(kWidth, kHeight, 255, 0, 0);
    ASSERT_TRUE(preview->Post(*red));
    wxClientDC dc(view);
    int allocations = 0;
    for (int frame = 0; frame < 6; ++frame) {
        preview->Redraw(dc);
        bool posted;
        int made;
        {
            AllocationCount count;
            posted = preview->Post(*red);
            made = count.Get();
        }
        EXPECT_TRUE(posted);
        if (frame >= 2)
            allocations += made;
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(PreviewFixture, RefusesOtherPicturesAndStopsDrawingOnceDetached)
{
    std::unique_ptr<PixelBuffer> rgb(PixelBuffer::Create(2, 2, PixelKindBgr24, true));
    EXPECT_FALSE(preview->Post(*rgb));
    PixelBuffer empty;
    EXPECT_FALSE(preview->Post(empty));

    EXPECT_TRUE(preview->Post(*Solid(2, 2, 0, 255, 0)));
    preview->Detach();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(preview->GetPaintCount(), 0);
}

TEST_F(PreviewFixture, FollowsTheWindowsSize)
{
    view->SetSize(100, 80);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(preview->GetClientSize(), IntSize(100, 80));
}

} // namespace

TEST(PreviewWindowX11, AWindowShownAfterThePreviewWasMadeGivesItsXWindowWhenTaken)
{
    // As the main window does: the previews are set before the frame shows.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "late");
    wxWindow* view = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight));
    const std::shared_ptr<PreviewWindow> preview = PreviewWindow::Create(view);
    // Not shown yet, the window has no X window to give.
    EXPECT_EQ(preview->GetNativeWindow(), 0u);
    frame->Show();
    wxTheApp->Yield(true);
    preview->TakeNativeWindow();
    EXPECT_NE(preview->GetNativeWindow(), 0u);
    preview->Detach();
    frame->Destroy();
    wxTheApp->Yield(true);
}
