/*
 * Draws pictures with BlitterService::ToWindow into a real, shown wxWidgets window and reads the
 * screen back to compare pixels. The fixture installs the blitter, shows a frame and waits for the
 * first paint event before a test may draw. ReadBack then copies the client area into a wxImage,
 * which is held against ToImage's result, a computed pattern or a single colour. A running wxApp
 * and a display are needed.
 */
#include "core/pixels/W32BlitterService.h"

#include "tests/core/pixels/TestPictures.h"
#include "tests/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/window.h>

#include <string>

using namespace TestPictures;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A shown frame whose child window has a 320 x 240 client area, exposed once.
struct BlitterWindowTest : ::testing::Test {
    void SetUp() override
    {
        BlitterService::Install(new W32BlitterService);
        frame = new wxFrame(nullptr, wxID_ANY, "blitter");
        view = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight));
        frame->SetClientSize(kWidth, kHeight);
        // A paint handler has to create a wxPaintDC even when it draws nothing, because that marks
        // the exposed area as handled; otherwise paint events could keep coming.
        view->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
            wxPaintDC dc(view);
            exposed = true;
        });
        frame->Show();
        // Drawing into a window that is not yet on screen would be lost, so the test waits here. A
        // failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(PumpUntil([&] { return exposed; }));
        ASSERT_EQ(view->GetClientSize(), wxSize(kWidth, kHeight));
    }
    void TearDown() override
    {
        // Destroy only schedules the deletion of a top-level window, so events are processed once
        // more while the blitter is still installed.
        frame->Destroy();
        wxTheApp->Yield(true);
        BlitterService::Uninstall();
    }

    // What the X server now shows in the window's client area.
    wxImage ReadBack()
    {
        wxClientDC screen(view);
        wxBitmap bitmap(kWidth, kHeight, 24);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, kWidth, kHeight, &screen, 0, 0);
        // The bitmap has to be released from the memory DC before it is converted.
        memory.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    // Pixels at which two images differ by more than 1 in a channel.
    static int Differences(const wxImage& a, const wxImage& b)
    {
        // The loops run over the size of a and read b at the same places, so both images must have
        // equal sizes; callers check that first.
        int count = 0;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                if (std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > 1 ||
                    std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > 1 ||
                    std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > 1)
                    ++count;
        return count;
    }

    bool exposed = false;
    wxFrame* frame = nullptr;
    wxWindow* view = nullptr;
};

TEST_F(BlitterWindowTest, DrawnPictureEqualsTheScaledPicture)
{
    struct Case {
        PixelKind kind;
        std::string picture;
    };
    // Window and image are scaled from the same source, so only their agreement is tested, not the
    // colours themselves. That allows YUY2 rows of odd width such as WKGGR, whose last R has to
    // borrow V from the GG pair.
    const Case cases[] = {
        {PixelKindBgra32, "RGB/WKR"},
        {PixelKindBgr24, "RRGGBB/WKWKWK/GGBBRR"},
        {PixelKindUyvy, "RRGGBB/WKWKWK/GGBBRR"},
        {PixelKindYuy2, "WKGGR/BBRRG"},
    };
    for (const Case& c : cases) {
        Picture src = Picture::From(c.kind, c.picture);
        wxImage expected = FilledImage(kWidth, kHeight);
        BlitterService::Get()->ToImage(src.Buffer(), expected);
        BlitterService::Get()->ToWindow(src.Buffer(), view);
        const wxImage shown = ReadBack();
        ASSERT_EQ(shown.GetSize(), wxSize(kWidth, kHeight));
        EXPECT_EQ(Differences(shown, expected), 0) << "kind " << int(c.kind) << " " << c.picture;
    }
}

TEST_F(BlitterWindowTest, PictureOfTheClientSizeIsDrawnUnscaled)
{
    Picture src(PixelKindBgra32, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = src.At(x, y);
            // Blue follows the column and green the row, so a picture shifted by one pixel would
            // be wrong everywhere. Values wrap at 256: column 300 gives blue 44. The comparison
            // below casts the same way and allows no tolerance.
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x + y), p[3] = 0;
        }
    BlitterService::Get()->ToWindow(src.Buffer(), view);
    const wxImage shown = ReadBack();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (shown.GetBlue(x, y) != std::uint8_t(x) || shown.GetGreen(x, y) != std::uint8_t(y) ||
                shown.GetRed(x, y) != std::uint8_t(x + y))
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(BlitterWindowTest, OneBlackPixelPaintsTheWholeClientAreaBlack)
{
    // White goes first so that any part the black picture fails to cover stands out.
    Picture white = Picture::From(PixelKindBgra32, "W");
    BlitterService::Get()->ToWindow(white.Buffer(), view);
    Picture black = Picture::From(PixelKindBgra32, "K");
    BlitterService::Get()->ToWindow(black.Buffer(), view);
    const wxImage shown = ReadBack();
    const std::string map = MapOf(shown);
    EXPECT_EQ(map.find_first_not_of("K/"), std::string::npos);
    // The map has 320 letters for each of 240 rows and 239 slashes between them, 77039 characters
    // in all, which rules out an empty or shortened map passing the check above.
    EXPECT_EQ(map.size(), std::size_t(kWidth + 1) * kHeight - 1);
}

} // namespace
