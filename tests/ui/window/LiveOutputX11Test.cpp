// The live output against the off-screen render of the same state: the whole
// program plays a still, a movie and a still through a built-in effect on
// deck A, and what the X server shows in the master preview, and on the
// screen with the output full screen, is held against pavo-render's frame of
// the same cell, at the start, with the brightness and contrast knobs
// turned, and with them turned back. Both are compared as the mean colours
// of a grid of blocks, the same share of each picture, so that the
// preview's and the screen's scaling count only within rounding.
#include "tests/ui/MainWindowFixture.h"

#include "engine/EngineAdapter.h"
#include "engine/project/Bank.h"
#include "engine/project/Project.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestPictures.h"
#include "tests/support/ToolCommand.h"
#include "ui/controls/VexRotaryButton.h"

#include <wx/image.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

// Last: Xlib's macros clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// The mean red, green and blue of each block of a grid over a picture.
constexpr int kColumns = 8, kRows = 6;
using BlockMeans = std::vector<std::array<double, 3>>;

// pixel(x, y) is 0xRRGGBB.
template <class Pixel> BlockMeans MeansOf(int width, int height, Pixel pixel)
{
    BlockMeans means;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int x0 = width * column / kColumns, x1 = width * (column + 1) / kColumns;
            const int y0 = height * row / kRows, y1 = height * (row + 1) / kRows;
            std::array<double, 3> sum{0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const unsigned long p = pixel(x, y);
                    sum[0] += double(p >> 16 & 0xFF);
                    sum[1] += double(p >> 8 & 0xFF);
                    sum[2] += double(p & 0xFF);
                }
            const double count = std::max(1, (x1 - x0) * (y1 - y0));
            means.push_back({sum[0] / count, sum[1] / count, sum[2] / count});
        }
    return means;
}

// What the screen shows in the rectangle.
BlockMeans ScreenMeans(const wxRect& area)
{
    Display* display = wxGetX11Display();
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    BlockMeans means = MeansOf(area.width, area.height, [&](int x, int y) { return XGetPixel(image, x, y); });
    XDestroyImage(image);
    return means;
}

BlockMeans FileMeans(const std::string& file)
{
    EnsureImageHandlers();
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG))
        return {};
    return MeansOf(image.GetWidth(), image.GetHeight(), [&](int x, int y) {
        return (unsigned long)(image.GetRed(x, y)) << 16 | (unsigned long)(image.GetGreen(x, y)) << 8 |
               image.GetBlue(x, y);
    });
}

std::array<double, 3> Overall(const BlockMeans& means)
{
    std::array<double, 3> sum{0, 0, 0};
    for (const auto& block : means)
        for (int c = 0; c < 3; ++c)
            sum[c] += block[c] / double(means.size());
    return sum;
}

// Whether every block of the two is within the tolerance in each colour.
bool Close(const BlockMeans& a, const BlockMeans& b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a[i][c] - b[i][c]) > tolerance)
                return false;
    return true;
}

std::string Text(const std::array<double, 3>& colour)
{
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << colour[0] << " / " << colour[1] << " / " << colour[2];
    return out.str();
}

// Every block within the tolerance in each colour: the scalings' rounding
// and their filters at the edges of the bars.
constexpr double kTolerance = 3.0;

::testing::AssertionResult Match(const BlockMeans& live, const BlockMeans& offScreen)
{
    if (live.size() != offScreen.size() || live.empty())
        return ::testing::AssertionFailure() << "no picture to compare (" << live.size() << " and "
                                             << offScreen.size() << " blocks)";
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < live.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(live[i][c] - offScreen[i][c]) > worst) {
                worst = std::fabs(live[i][c] - offScreen[i][c]);
                at = i;
            }
    if (worst <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the live output's mean " << Text(Overall(live))
                                         << ", off screen " << Text(Overall(offScreen)) << "; block " << at
                                         << " is " << Text(live[at]) << " against " << Text(offScreen[at]);
}

// Only keep a broken display from hanging the test: a sanitized build
// starts the engine and decodes slowly. A picture that is not shown within
// the second bound is taken as wrong.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kBound(180), kShowBound(60);
#else
constexpr std::chrono::seconds kBound(60), kShowBound(10);
#endif

struct Knobs {
    float brightness, contrast;
};
constexpr Knobs kDefaults{0.5f, 0.0f};
constexpr Knobs kTurned{0.7f, 0.3f};

struct LiveOutput : MainWindowFixture {
    // The project of the three cells on deck A's first bank, and the
    // program started on it with no background: the mix is deck A alone.
    void StartUp()
    {
        const std::string still = TestMedia::Make("live-bars.png", {"-f", "lavfi", "-i", "smptebars=s=64x48",
                                                                    "-frames:v", "1"});
        // Every picture of the movie is the same: any frame the live player
        // shows is the frame off screen.
        const std::string movie =
            TestMedia::Make("live-bars.avi", {"-f", "lavfi", "-i", "smptehdbars=s=160x120:r=25:d=4", "-c:v",
                                              "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"});
        ASSERT_FALSE(still.empty());
        ASSERT_FALSE(movie.empty());
        MixProject project;
        project.Cell(0, 0).path = still;
        project.Cell(0, 1).path = movie;
        project.Cell(0, 2).path = still;
        project.Cell(0, 2).effect = "Mirror";
        project.Cell(0, 2).fxParam1 = 0.3f;
        project.Cell(0, 2).fxParam2 = 0.7f;
        ASSERT_TRUE(project.Write(File("live.pavo")));
        std::filesystem::create_directories(ConfigFolder() + "/Pavo");
        ASSERT_TRUE(WriteMixPreferences(File("prefs.xml"), {{"BACKGROUND", ""}}));
        std::filesystem::copy_file(File("prefs.xml"), PreferencesFile());

        ASSERT_TRUE(Boot({L"pavo", Wide(File("live.pavo"))}));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(RunStartupEvent());
        ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }, kBound));
        ASSERT_TRUE(Running());
    }
    bool Running()
    {
        EngineAdapter* engine = EngineAdapter::GetInstance();
        return PumpUntil([&] { return engine->GetState() == EngineStateRunning; }, kBound);
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            PumpPending();
            Tick();
        }
    }
    // Plays the cell of deck A's first bank, as a latched pad does, and
    // waits until the area shows the off-screen picture, or the bound
    // passes: the full-screen output gives no other sign of its frames, and
    // a movie's first picture takes its decoder's time. The result says
    // what the area showed last.
    ::testing::AssertionResult PlayShows(int index, const std::function<wxRect()>& area, const BlockMeans& expected)
    {
        Pavo::Cell* cell = Project::GetInstance()->GetDeckBank(0).Get()->GetCell(index);
        EngineAdapter::GetInstance()->TriggerCell(0, cell);
        BlockMeans shown;
        if (PumpUntil(
                [&] {
                    Tick();
                    shown = ScreenMeans(area());
                    return Close(shown, expected, kTolerance);
                },
                kShowBound))
            return ::testing::AssertionSuccess();
        return Match(shown, expected);
    }
    // A drag on the knob from its place to the value, as the mouse turns it
    // (half a unit per pixel upwards), and the tick that takes it.
    void Turn(const char* name, float value)
    {
        auto* knob = Window<VexRotaryButton>(name);
        ASSERT_NE(knob, nullptr) << name;
        const int pixels = int(std::lround((value * 100.0f - knob->GetPosition()) * 2.0f));
        const int x = knob->GetClientSize().x / 2, y = knob->GetClientSize().y / 2;
        auto send = [&](wxEventType type, int atY) {
            wxMouseEvent event(type);
            event.SetEventObject(knob);
            event.SetId(knob->GetId());
            event.m_x = x;
            event.m_y = atY;
            event.m_leftDown = type != wxEVT_LEFT_UP;
            knob->GetEventHandler()->ProcessEvent(event);
        };
        send(wxEVT_LEFT_DOWN, y);
        send(wxEVT_MOTION, y - pixels);
        send(wxEVT_LEFT_UP, y - pixels);
        ASSERT_FLOAT_EQ(knob->GetValue(), value) << name;
        Ticks(2);
    }
    void TurnKnobs(const Knobs& knobs)
    {
        Turn("ID_BRIGHTNESS_SLIDER", knobs.brightness);
        Turn("ID_CONTRAST_SLIDER", knobs.contrast);
    }
    // pavo-render's third frame of the cell on deck A with the knobs'
    // values, rendered once per cell and knobs.
    const BlockMeans& OffScreen(int index, const Knobs& knobs)
    {
        const std::string name = std::to_string(index) + (knobs.contrast == kDefaults.contrast ? "-defaults" : "-turned");
        BlockMeans& means = m_offScreen[name];
        if (!means.empty())
            return means;
        const std::string out = File("render-" + name);
        std::ostringstream arguments;
        arguments << "--project '" << File("live.pavo") << "' --res '" << RunFolder() << "' --prefs '"
                  << File("prefs.xml") << "' --deck A=0:" << index << " --frames 3 --out '" << out << "'";
        if (knobs.contrast != kDefaults.contrast)
            arguments << " --set FXF1=" << knobs.brightness << " --set FXF2=" << knobs.contrast;
        const std::string log = File("render-" + name + ".txt");
        EXPECT_EQ(RunTool(PAVO_RENDER, arguments.str(), log), 0) << ReadToolOutput(log);
        means = FileMeans(out + "/frame-0002.png");
        return means;
    }
    wxRect PreviewArea() const
    {
        wxWindow* preview = Window("ID_PREVIEW");
        return wxRect(preview->ClientToScreen(wxPoint(0, 0)), preview->GetClientSize());
    }
    static wxRect ScreenArea()
    {
        Display* display = wxGetX11Display();
        return wxRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                      DisplayHeight(display, DefaultScreen(display)));
    }
    // Each cell as the output shows it in the area.
    void ExpectEachCellAsOffScreen(const char* output, const std::function<wxRect()>& area, const Knobs& knobs)
    {
        const char* const cells[] = {"the still", "the movie", "the still through Mirror"};
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(std::string(output) + ", " + cells[index]);
            EXPECT_TRUE(PlayShows(index, area, OffScreen(index, knobs)));
        }
    }
    void Command(const char* name)
    {
        wxCommandEvent event(wxEVT_MENU, XRCID(name));
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        frame->GetTimer().Stop();
    }

    std::map<std::string, BlockMeans> m_offScreen;
};

} // namespace

TEST_F(LiveOutput, TheMasterPreviewAndTheFullScreenOutputShowWhatIsRenderedOffScreen)
{
    StartUp();
    const struct {
        const char* when;
        Knobs knobs;
    } states[] = {{"at the start", kDefaults}, {"turned", kTurned}, {"turned back", kDefaults}};
    bool started = true;
    for (const auto& state : states) {
        SCOPED_TRACE(std::string("the brightness and contrast knobs ") + state.when);
        // The start is the program's own: nothing turns the knobs there.
        if (!started)
            TurnKnobs(state.knobs);
        started = false;
        ExpectEachCellAsOffScreen("the master preview", [this] { return PreviewArea(); }, state.knobs);

        Command("ID_MENU_FULLSCREEN");
        ASSERT_TRUE(Running());
        ASSERT_TRUE(EngineAdapter::GetInstance()->IsFullScreen());
        ExpectEachCellAsOffScreen("full screen", [] { return ScreenArea(); }, state.knobs);
        Command("ID_MENU_FULLSCREEN");
        ASSERT_TRUE(Running());
        ASSERT_FALSE(EngineAdapter::GetInstance()->IsFullScreen());
    }
}
