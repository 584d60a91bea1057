// What the latency benchmarks share: the whole program booted over the build's
// run folder with its real start-up and its own 30 ms timer, on a project of
// solid colours (deck A's first cells red and green, deck B's first blue) with
// no background, and a probe that times an input to the first picture on the
// screen that shows its effect, over many presses at random moments.
//
//     LatencyProgram program(true);          // with the controller plugged in
//     if (!program.Start(argc, argv)) ...
//     Presses p = program.Time(60, press, colourOf, tickTookIt);
//     p.Print("pad -> master preview");
//
// The screen is read where the artist looks: the master preview's centre
// while the output is windowed, the monitor's centre while it is full screen.
// Needs an X display.
#pragma once

#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "core/Variable.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/Project.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/ScriptedController.h"
#include "tests/support/TempDir.h"
#include "ui/shell/BootApp.h"
#include "ui/window/MyFrame.h"
#include "ui/PVApplication.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace latency {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr double kTickMs = 30.0;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline bool Near(unsigned long pixel, std::uint32_t colour)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 40)
            return false;
    return true;
}

// The times of one row: from each input to the tick that took it (the deck's
// cell changed on the user-interface thread) and to the picture on the screen.
struct Presses {
    std::vector<double> toTick, toScreen;
    int missed = 0;       // inputs whose picture never came
    double fps = 0.0;     // the engine's frames per second meanwhile
    double tickMs = 0.0;  // the mean time between two ticks meanwhile

    static double Quantile(std::vector<double> v, double q)
    {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        const double at = q * double(v.size() - 1);
        const std::size_t low = std::size_t(at);
        const std::size_t high = std::min(low + 1, v.size() - 1);
        return v[low] + (v[high] - v[low]) * (at - double(low));
    }
    double Median() const { return Quantile(toScreen, 0.5); }
    double P95() const { return Quantile(toScreen, 0.95); }
    // One tick plus one frame at the measured frame rate.
    double Budget() const { return kTickMs + (fps > 0.0 ? 1000.0 / fps : 0.0); }

    void Print(const char* row) const
    {
        const double budget = Budget();
        std::printf("%-34s %3zu presses, %d missed: median %5.1f ms, p95 %5.1f ms (to the tick: median %4.1f ms)\n"
                    "%-34s one tick + one frame = %.1f ms (30 ms + %.1f ms at %.1f fps; ticks came every %.1f ms):"
                    " median %s, p95 %s 1.5x = %.1f ms\n",
                    row, toScreen.size(), missed, Median(), P95(), Quantile(toTick, 0.5), "", budget,
                    budget - kTickMs, fps, tickMs, Median() <= budget ? "within" : "OVER",
                    P95() <= 1.5 * budget ? "within" : "OVER", 1.5 * budget);
        std::fflush(stdout);
    }
};

class LatencyProgram {
public:
    explicit LatencyProgram(bool withController) : m_withController(withController) {}
    ~LatencyProgram() { Stop(); }

    // Boots the program; false (with the reason on stderr) when it did not
    // come up playing the project.
    bool Start(int& argc, char** argv)
    {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "needs an X display\n");
            return false;
        }
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        setenv("PAVO_CAMERAS", "none", 1);
        setenv("PAVO_AUDIO_INPUT", "none", 1);
        std::filesystem::create_directories(m_dir.File("config/Pavo"));
        WriteMixPreferences(m_dir.File("config/Pavo/Pavo_preferences.xml"), {{"BACKGROUND", ""}});
        MixProject project;
        project.Cell(0, 0).path = StillOf(m_dir.File(""), "red", kRed);
        project.Cell(0, 1).path = StillOf(m_dir.File(""), "green", kGreen);
        project.Cell(1, 0).path = StillOf(m_dir.File(""), "blue", kBlue);
        if (!project.Write(m_dir.File("set.pavo")))
            return Fail("the project could not be written");
        // The controller is on the cable before the program looks for it;
        // the search waits its two seconds as on stage.
        if (m_withController)
            m_controller.emplace();

        BootOptions options;
        options.logTarget = [] { return new wxLogStderr; };
        options.resourceFolder = wxString::FromUTF8(PAVO_RUN_FOLDER).ToStdWstring();
        m_boot = new BootApp(options);
        wxApp::SetInstance(m_boot);
        if (!wxEntryStart(argc, argv))
            return Fail("the toolkit did not start");
        m_started = true;
        if (!m_boot->Start({L"pavo", wxString::FromUTF8(m_dir.File("set.pavo")).ToStdWstring()}))
            return Fail("the program did not start");
        m_frame = dynamic_cast<MyFrame*>(PVApplication::GetInstance()->GetFrame());
        if (!m_frame)
            return Fail("no main window");
        // The start-up event starts the timer, which then runs on its own.
        for (int i = 0; i < 100 && !m_frame->GetTimer().IsRunning(); ++i)
            wxTheApp->ProcessPendingEvents();
        EngineAdapter* engine = EngineAdapter::GetInstance();
        if (!PumpUntil([&] {
                return !m_frame->IsLoadPending() && !m_frame->GetLongCommand() &&
                       engine->GetState() == EngineStateRunning;
            }))
            return Fail("the project did not load");
        if (m_withController && !ControlRoom::GetInstance()->GetStager())
            return Fail("the controller was not found");
        // The decks' latches on: a press plays its cell until another one.
        for (const wchar_t* latch : {L"LATCH_A", L"LATCH_B"})
            if (Channel* channel = ControlRoom::GetInstance()->FindChannel(latch))
                channel->SetValue(1.0f, true);
        Pump(200);
        return true;
    }

    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        // The window's destruction stops the engine and closes the ports
        // before the services go.
        if (m_frame)
            m_frame->Destroy();
        m_frame = nullptr;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        m_boot->OnExit();
        wxEntryCleanup();
        m_controller.reset();
    }

    MyFrame* Frame() const { return m_frame; }
    ScriptedController* Controller() { return m_controller ? &*m_controller : nullptr; }
    Pavo::Cell* Cell(int deck, int index) const
    {
        return Project::GetInstance()->GetDeckBank(deck).Get()->GetCell(index);
    }

    // Runs the program's events (its timer's ticks among them) for the time.
    void Pump(double ms)
    {
        const auto end = Clock::now() + std::chrono::microseconds(long(ms * 1000.0));
        while (Clock::now() < end)
            Step();
    }
    template <class Done> bool PumpUntil(Done done, double boundMs = 60000.0)
    {
        const auto end = Clock::now() + std::chrono::microseconds(long(boundMs * 1000.0));
        while (!done()) {
            if (Clock::now() > end)
                return false;
            Step();
        }
        return true;
    }

    // Full screen on the monitor (or back), as the menu command does it.
    bool SetFullScreen(bool on)
    {
        EngineAdapter* engine = EngineAdapter::GetInstance();
        if (engine->IsFullScreen() != on) {
            wxCommandEvent command(wxEVT_MENU, XRCID("ID_MENU_FULLSCREEN"));
            m_frame->GetEventHandler()->ProcessEvent(command);
        }
        const bool ready =
            PumpUntil([&] { return engine->IsFullScreen() == on && engine->GetState() == EngineStateRunning; });
        Pump(500);
        return ready;
    }

    // Where the artist looks at the output, on the screen: the master
    // preview's centre, or the monitor's while the output is full screen.
    wxPoint OutputPoint() const
    {
        if (EngineAdapter::GetInstance()->IsFullScreen()) {
            Display* display = wxGetX11Display();
            XWindowAttributes root;
            XGetWindowAttributes(display, DefaultRootWindow(display), &root);
            return wxPoint(root.width / 2, root.height / 2);
        }
        wxWindow* preview = m_frame->FindWindow(XRCID("ID_PREVIEW"));
        return preview->ClientToScreen(wxPoint(preview->GetClientSize().x / 2, preview->GetClientSize().y / 2));
    }

    // Times count inputs, each at a random moment 50 to 150 ms after the
    // picture of the one before came. input(n, display) makes the n-th, on a
    // thread of the probe's own with an X connection of its own (so that a
    // busy user-interface thread does not delay the look at the screen);
    // shows(n) is the colour it brings; tookIt(n), asked on the
    // user-interface thread, whether the program's tick has taken it.
    Presses Time(int count, const std::function<void(int, Display*)>& input,
                 const std::function<std::uint32_t(int)>& shows, const std::function<bool(int)>& tookIt)
    {
        Presses p;
        const wxPoint at = OutputPoint();
        const auto size = static_cast<std::size_t>(count);
        std::vector<Clock::time_point> starts(size);
        std::vector<double> toTick(size, -1.0), toScreen(size, -1.0);
        std::atomic<int> current{-1};
        std::atomic<bool> finished{false};
        std::thread probe([&] {
            Display* display = XOpenDisplay(nullptr);
            std::mt19937 random(1234);
            std::uniform_real_distribution<double> gap(50.0, 150.0);
            for (int n = 0; display && n < count; ++n) {
                std::this_thread::sleep_for(std::chrono::microseconds(long(gap(random) * 1000.0)));
                starts[std::size_t(n)] = Clock::now();
                current = n;
                input(n, display);
                const auto bound = starts[std::size_t(n)] + std::chrono::seconds(2);
                while (Clock::now() < bound) {
                    if (Near(WindowPixel(display, DefaultRootWindow(display), at.x, at.y), shows(n))) {
                        toScreen[std::size_t(n)] = Ms(Clock::now() - starts[std::size_t(n)]);
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            }
            if (display)
                XCloseDisplay(display);
            finished = true;
        });

        const auto start = Clock::now();
        double lastTick = ControlRoom::GetInstance()->GetLastTickTime();
        int ticks = 0;
        float rates = 0.0f;
        int rateReadings = 0;
        auto nextReading = start;
        while (!finished) {
            Step();
            const double t = ControlRoom::GetInstance()->GetLastTickTime();
            if (t != lastTick) {
                ++ticks;
                lastTick = t;
            }
            const int n = current;
            if (n >= 0 && toTick[std::size_t(n)] < 0.0 && tookIt(n))
                toTick[std::size_t(n)] = Ms(Clock::now() - starts[std::size_t(n)]);
            if (Clock::now() >= nextReading) {
                float graph = 0.0f, loop = 0.0f;
                EngineAdapter::GetInstance()->GetFrameRates(graph, loop);
                if (loop > 0.0f) {
                    rates += loop;
                    ++rateReadings;
                }
                nextReading += std::chrono::milliseconds(250);
            }
        }
        probe.join();
        for (int n = 0; n < count; ++n) {
            if (toScreen[std::size_t(n)] < 0.0) {
                ++p.missed;
                continue;
            }
            p.toScreen.push_back(toScreen[std::size_t(n)]);
            p.toTick.push_back(toTick[std::size_t(n)] < 0.0 ? toScreen[std::size_t(n)] : toTick[std::size_t(n)]);
        }
        p.fps = rateReadings ? rates / float(rateReadings) : 0.0;
        p.tickMs = ticks ? Ms(Clock::now() - start) / ticks : 0.0;
        return p;
    }

private:
    // One pass of the event loop and a short rest, so that the probe does
    // not take a core from the renderer.
    void Step()
    {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    bool Fail(const char* why)
    {
        std::fprintf(stderr, "latency benchmark: %s\n", why);
        return false;
    }

    bool m_withController;
    TempDir m_dir;
    std::optional<ScriptedController> m_controller;
    BootApp* m_boot = nullptr; // owned by wxWidgets
    MyFrame* m_frame = nullptr; // owned by wxWidgets
    bool m_started = false;
};

// Prints the row and hands its figures to the benchmark's counters.
inline void Report(benchmark::State& state, const Presses& p, const char* row)
{
    p.Print(row);
    state.counters["median_ms"] = p.Median();
    state.counters["p95_ms"] = p.P95();
    state.counters["tick_plus_frame_ms"] = p.Budget();
    state.counters["median_to_tick_ms"] = Presses::Quantile(p.toTick, 0.5);
    state.counters["missed"] = p.missed;
}

// The benchmarks' main: boots the program, lets the registered rows use it
// through program (null when it did not start) and takes it down again.
inline int Main(int argc, char** argv, bool withController, LatencyProgram*& program)
{
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "%s: needs an X display\n", argv[0]);
        return 0;
    }
    LatencyProgram started(withController);
    if (started.Start(argc, argv))
        program = &started;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program = nullptr;
    started.Stop();
    return 0;
}

} // namespace latency
