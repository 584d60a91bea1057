// The splash picture as the start-up shows it: loaded from the run folder's
// resource archive and drawn by a static bitmap in a shown frame, it reaches
// the screen as it was drawn.
#include "platform/monitors/OutputWindow.h"
#include "tests/support/ResourceTestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statbmp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

struct SplashX11Test : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        wxInitAllImageHandlers();
        resources = VexWxResourcesService::Install();
        resources->AddArchive(Path(Wide(std::string(PAVO_RUN_FOLDER) + "/resources.dat")));
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        VexResourcesService::Uninstall();
        FileServicesTest::TearDown();
    }

    VexWxResourcesService* resources = nullptr;
    Display* display = nullptr;
};

TEST_F(SplashX11Test, TheSplashPictureReachesTheScreenAsDrawn)
{
    Path path(L"res:bitmaps/splash/image.jpg");
    path.SetInArchive(true);
    const std::unique_ptr<wxImage> image(resources->LoadImage(path, VexWxResourcesService::kAnyImageType));
    const std::unique_ptr<wxBitmap> bitmap(resources->LoadBitmap(path, VexWxResourcesService::kAnyImageType));
    ASSERT_TRUE(image && bitmap);
    ASSERT_EQ(bitmap->GetWidth(), 400);
    ASSERT_EQ(bitmap->GetHeight(), 300);

    // The picture fills a borderless frame, whose own X window is read.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "splash", wxPoint(0, 0), wxSize(400, 300), wxBORDER_NONE);
    new wxStaticBitmap(frame, wxID_ANY, *bitmap, wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    const Window window = monitors::NativeWindowOf(frame);
    ASSERT_NE(window, 0ul);
    // Points of the emblem, the lettering, the accent line and the light strip.
    const wxPoint points[] = {{200, 150}, {112, 112}, {250, 120}, {200, 244}, {100, 280}};
    std::string seen;
    const bool same = PumpUntil([&] {
        XSync(display, False);
        bool all = true;
        seen.clear();
        for (const wxPoint& p : points) {
            const unsigned long got = WindowPixel(display, window, p.x, p.y);
            const int want[3] = {image->GetRed(p.x, p.y), image->GetGreen(p.x, p.y), image->GetBlue(p.x, p.y)};
            const int have[3] = {int(got >> 16 & 0xFF), int(got >> 8 & 0xFF), int(got & 0xFF)};
            for (int c = 0; c < 3; ++c)
                all = all && std::abs(want[c] - have[c]) <= 8;
            char text[80];
            std::snprintf(text, sizeof text, " (%d, %d) shows %06lx for %02x%02x%02x;", p.x, p.y, got, want[0], want[1],
                          want[2]);
            seen += text;
        }
        return all;
    });
    EXPECT_TRUE(same) << "the screen does not show the splash picture:" << seen;
    frame->Destroy();
    wxTheApp->Yield(true);
}

} // namespace
