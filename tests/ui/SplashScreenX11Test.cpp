// The splash window: its picture from the resources (or none), its two lines
// and where they are drawn, and closing it.
#include "tests/support/DeleteSingleton.h"
#include "tests/support/ResourceTestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/shell/VexSplashScreenWidget.h"

#include "core/files/BitmapResourceService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Drives the splash object through its singleton, which is deleted before and after each test so
// that no window or resource state carries over. Open() opens the window on a fixed resource path
// and hands back the widget, and Painted() has the widget draw into an image in memory, so pixels
// are checked without reading the screen. A test that wants a picture therefore writes the file
// before it calls Open().
struct SplashScreenX11Test : ResourcesTest {
    void SetUp() override
    {
        ResourcesTest::SetUp();
        DeleteSingleton<BitmapResourceService>();
        DeleteSingleton<PVSplashScreen>();
    }
    void TearDown() override
    {
        // The splash object goes before the resource service, and the pump then runs the deferred
        // deletion of its window before the base fixture is torn down.
        DeleteSingleton<PVSplashScreen>();
        DeleteSingleton<BitmapResourceService>();
        PumpPending();
        ResourcesTest::TearDown();
    }
    VexSplashScreenWidget* Open()
    {
        // Opening succeeds with or without a picture file, so the result is checked here for both
        // kinds of test.
        EXPECT_TRUE(PVSplashScreen::GetInstance()->Open(Path(L"res:bitmaps/splash/image.jpg", true)));
        return PVSplashScreen::GetInstance()->GetWidget();
    }
    wxImage Painted(VexSplashScreenWidget* splash)
    {
        return PaintIntoMemory(VexSplashScreenWidget::kWidth, VexSplashScreenWidget::kHeight,
                               [&](wxDC& dc) { splash->Draw(dc); });
    }
};

} // namespace

TEST_F(SplashScreenX11Test, ThePictureLiesUnderTheStepAndTheTitle)
{
    std::filesystem::create_directories(dir.File("bitmaps/splash"));
    ASSERT_TRUE(WritePicture(dir.File("bitmaps/splash/image.jpg"), 400, 300, wxBITMAP_TYPE_JPEG, {0, 0, 220}));
    VexSplashScreenWidget* splash = Open();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->HasPicture());
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(splash->GetSize(), wxSize(400, 300));
    EXPECT_TRUE(splash->HasFlag(wxNO_BORDER));
    EXPECT_FALSE(splash->HasFlag(wxCAPTION));
    EXPECT_EQ(splash->GetName(), L"frame");

    splash->SetLogLine(L"%ls", L"Booting GPU Service");
    splash->SetTitleLine(L"%ls %d.%d", L"Pavo", 1, 5);
    EXPECT_EQ(splash->GetTitleLine(), L"Pavo 1.5");
    const wxImage image = Painted(splash);
    const unsigned long picture = ImagePixel(image, 200, 100);
    EXPECT_LT(picture & 0xFFFF00, 0x101000u) << std::hex << picture;
    // JPEG is lossy, so the written blue need not come back exactly: 220 is 0xDC, and a value
    // above 0xC0 is enough.
    EXPECT_GT(picture & 0xFF, 0xC0u) << std::hex << picture;
    // Both lines start at x = 15; the log line is sought in y 255 to 266 and the title in y 270 to
    // 281.
    EXPECT_TRUE(HasInkIn(image, wxRect(15, 255, 120, 12), picture));
    EXPECT_TRUE(HasInkIn(image, wxRect(15, 270, 60, 12), picture));
    EXPECT_FALSE(HasInkIn(image, wxRect(15, 230, 200, 20), picture)) << "text above the log line";
    EXPECT_FALSE(HasInkIn(image, wxRect(0, 0, 10, 300), picture)) << "text left of x = 15";
}

TEST_F(SplashScreenX11Test, WithoutAPictureOnlyTheLinesShow)
{
    VexSplashScreenWidget* splash = Open();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->HasPicture());
    EXPECT_TRUE(splash->IsShown());
    const wxImage image = Painted(splash);
    // No line was set in this test, so ink here comes from what the widget shows before the first
    // SetLogLine().
    EXPECT_TRUE(HasInkIn(image, wxRect(15, 255, 40, 12), 0xFFFFFF)) << "the log line's placeholder";
    EXPECT_FALSE(HasInkIn(image, wxRect(0, 0, 400, 250), 0xFFFFFF));
}

TEST_F(SplashScreenX11Test, LinesStopAt1023Characters)
{
    VexSplashScreenWidget* splash = Open();
    // 2000 characters are cut to 1023, while the title of exactly 1023 below stays whole.
    splash->SetLogLine(L"%ls", std::wstring(2000, L'x'));
    EXPECT_EQ(splash->GetLogLine(), std::wstring(1023, L'x'));
    splash->SetTitleLine(L"%ls", std::wstring(1023, L'y'));
    EXPECT_EQ(splash->GetTitleLine(), std::wstring(1023, L'y'));
}

TEST_F(SplashScreenX11Test, ClosingDeletesTheWindowOnce)
{
    Open();
    // The id is taken while the window exists, because after Close() only a lookup by id can show
    // that the window is gone.
    wxWindowID id = PVSplashScreen::GetInstance()->GetWidget()->GetId();
    PVSplashScreen::GetInstance()->Close();
    EXPECT_EQ(PVSplashScreen::GetInstance()->GetWidget(), nullptr);
    PumpPending();
    EXPECT_EQ(wxWindow::FindWindowById(id), nullptr);
    // A second Close() finds no widget and must do nothing.
    PVSplashScreen::GetInstance()->Close();
}

// A start-up that fails leaves the exit handler out; the toolkit then deletes
// the remaining top-level windows itself, and the splash object goes only at
// the very end of the program.
TEST_F(SplashScreenX11Test, AWindowTheToolkitDeletedIsNotTouchedAgain)
{
    // Deleting the widget directly must also clear the splash object's pointer to it; otherwise
    // deleting the singleton below would touch a dead window.
    delete Open();
    EXPECT_EQ(PVSplashScreen::GetInstance()->GetWidget(), nullptr);
    DeleteSingleton<PVSplashScreen>();

    // Closed first, the window is deleted later than the object that owned it.
    Open();
    DeleteSingleton<PVSplashScreen>();
    PumpPending();
}
