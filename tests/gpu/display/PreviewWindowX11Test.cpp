// Pictures handed to a preview window from another thread are drawn on the
// user-interface thread, the newest one only.
#include "gpu/display/PreviewWindow.h"

#include "core/Memory.h"
#include "core/pixels/W32BlitterService.h"
#include "tests/support/UiTestSupport.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <cstring>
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
