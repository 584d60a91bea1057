// Output pictures a second of the whole program at full screen: the demo's
// program boots over the build's run folder, plays a project of its own and
// shows the mix in the full-screen output window that covers a virtual X
// screen of the same size (a server of its own, started here): at 1280 by
// 720, then at 1920 by 1080, each size in a process of its own, since the
// program boots once a process. Two scenes:
// - the mixing benchmark's: two MJPEG movies, "Invert" on deck A, "Motion
//   Blur" on deck B, "Linear Transparency" half way and a final "Contrast"
//   that draws (brightness 0.6, contrast 0.2);
// - the same with the demo's generator, "Pulse Swarm", on deck A;
// and the first scene with a master effect: "Invert" (pointwise) at full
// mix and half mixed, "Mirror" (geometry) half mixed.
// A third row plays the first scene and switches deck A to the generator
// and back, then to a third movie and back, a few times: the longest frame
// after each switch, against the steady frame, tells whether starting a
// cell holds the output up.
//
// The engine runs as it does on stage: its own frame period, movies on their
// own clocks, the main window's tick. A picture counts when the displayer
// has presented it; the rate is taken over a few seconds after a warm-up,
// with the CPU time of the whole process over the same span (cores in use)
// and what the device drew for each picture.
// A size that cannot run (no X server, no program, a scene that shows
// nothing) makes the benchmark exit with a failure naming the size.
//
// Last, in the first process, the start: from the exec of the program on
// the demo project (in a window, on a virtual screen) to its first
// presented picture, against the whole run of pavo-render rendering the
// same project's first frame, interleaved.
//
// With PAVO_BENCH_SHOTS set to a folder, the screen is grabbed there after
// each scene (by the ffmpeg command), to see what was measured.
#include "core/Variable.h"
#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/FourCC.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/Project.h"
#include "gpu/display/DisplayerD3D.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"
#include "ui/shell/BootApp.h"
#include "ui/window/MyFrame.h"
#include "ui/PVApplication.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ScreenSize {
    int width, height;
};
constexpr ScreenSize kSizes[] = {{1280, 720}, {1920, 1080}};
// The size this process measures at.
int g_width = 0, g_height = 0;
constexpr int kMovieRate = 25, kMovieSeconds = 10;
constexpr double kWarmUpSeconds = 3, kMeasuredSeconds = 6;
// The project's cells beside the two movies of the bench scene (0 and 1).
constexpr int kGeneratorCell = 2, kThirdMovieCell = 3;

MyFrame* g_frame = nullptr;
// A scene of this size could not be measured.
bool g_sceneFailed = false;
// In a start child: the pipe that takes the time of the first picture.
int g_firstPictureFd = -1;
std::atomic<long> g_presented{0};
// What the device had done by the last presentation.
std::atomic<std::uint64_t> g_draws{0}, g_copies{0}, g_readBacks{0};
// Steady-clock nanoseconds of the last presentation, and the longest span
// between two since the main thread last cleared it.
std::atomic<std::int64_t> g_lastPresented{0}, g_longestGap{0};

// Counts what the real displayer presents, and the device's work.
class CountingDisplayer : public Displayer {
public:
    explicit CountingDisplayer(GPU::Renderer* renderer)
        : Displayer(renderer, nullptr, nullptr, nullptr),
          m_inner(new DisplayerD3D(renderer, DisplayerService::GetInstance()->GetPreview(0),
                                   DisplayerService::GetInstance()->GetPreview(1),
                                   DisplayerService::GetInstance()->GetPreview(2)))
    {
        if (m_inner->errorFlag)
            SetError(GPU::kErrCreation);
    }
    GPU::ErrorCode Present(GPU::Texture2D* main, GPU::Texture2D* deckA, GPU::Texture2D* deckB) override
    {
        return Counted(m_inner->Present(main, deckA, deckB));
    }
    GPU::ErrorCode PresentPictures(const GPU::Picture& main, const GPU::Picture& deckA,
                                   const GPU::Picture& deckB) override
    {
        return Counted(m_inner->PresentPictures(main, deckA, deckB));
    }

private:
    GPU::ErrorCode Counted(GPU::ErrorCode result)
    {
        const d3d9::WorkCounts work = static_cast<GPU::RendererD3D*>(renderer)->GetDevice()->GetWorkCounts();
        g_draws = work.fullTargetDraws;
        g_copies = work.copies;
        g_readBacks = work.readBacks;
        const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        const std::int64_t last = g_lastPresented.exchange(now);
        if (last != 0 && now - last > g_longestGap.load())
            g_longestGap = now - last;
        if (++g_presented == 1 && g_firstPictureFd >= 0) {
            // The start is measured up to here; the child goes without its exit.
            const ssize_t written = write(g_firstPictureFd, &now, sizeof now);
            _exit(written == sizeof now ? 0 : 1);
        }
        return result;
    }

    std::unique_ptr<DisplayerD3D> m_inner;
};

// A virtual X server of one screen of the output's size, on a display
// number it picks itself.
class VirtualScreen {
public:
    // Servers of other users may take a display number in the middle of
    // the pick: a server that gives no number up, or ends soon after giving
    // one (it found the number taken and gave up), is tried again.
    bool Start()
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (StartOnce())
                return true;
        return false;
    }
    ~VirtualScreen() { Stop(); }
    const std::string& Display() const { return m_display; }

private:
    void Stop()
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        m_server = -1;
    }

    bool StartOnce()
    {
        Stop();
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_server = fork();
        if (m_server == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(g_width) + "x" + std::to_string(g_height) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_server < 0) {
            close(fds[0]);
            return false;
        }
        char number[16] = {};
        ssize_t got = 0;
        do
            got = read(fds[0], number, sizeof number - 1);
        while (got < 0 && errno == EINTR);
        close(fds[0]);
        if (got <= 0)
            return false;
        m_display = ":" + std::to_string(std::atoi(number));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (waitpid(m_server, nullptr, WNOHANG) == 0)
            return true;
        m_server = -1;
        return false;
    }

    pid_t m_server = -1;
    std::string m_display;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs the program's event loop (its timer ticks included) until done or
// the limit.
template <class Done> bool RunUntil(Done done, double limitSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void RunFor(double seconds)
{
    RunUntil([] { return false; }, seconds);
}

Pavo::Cell* ProjectCell(int cell)
{
    IteratorPtr<Bank> banks(Project::GetInstance()->CreateIterator());
    return banks->Current()->GetCell(cell);
}

void SetVariable(const char (&id)[5], float value)
{
    if (Variable* variable = ControlRoom::GetInstance()->FindVariable(MakeFourCC(id)))
        variable->SetValue(value);
}

bool ToggleFullScreen()
{
    EngineAdapter* engine = EngineAdapter::GetInstance();
    const bool wanted = !engine->IsFullScreen();
    wxCommandEvent command(wxEVT_MENU, XRCID("ID_MENU_FULLSCREEN"));
    g_frame->ProcessWindowEvent(command);
    return engine->IsFullScreen() == wanted &&
           RunUntil([engine] { return engine->GetState() == EngineStateRunning; }, 60);
}

void Fail(benchmark::State& state, const char* why)
{
    g_sceneFailed = true;
    state.SkipWithError(why);
}

// A master effect, switched on at the mix, or none.
struct Master {
    const wchar_t* effect = nullptr;
    float mix = 1;
};

void SetMaster(const Master& master)
{
    PVApplication::GetInstance()->SetMasterEffect(master.effect);
    if (Channel* enabler = ControlRoom::GetInstance()->FindChannel(L"MASTER_FX"))
        enabler->SetValue(master.effect ? 1.0f : 0.0f, true);
    SetVariable("FXMM", master.mix);
    SetVariable("FXM1", 0.5f);
    SetVariable("FXM2", 0.5f);
}

void Measure(benchmark::State& state, int deckACell, const char* name, const Master& master = Master())
{
    if (!g_frame) {
        Fail(state, "the program did not start at full screen");
        return;
    }
    EngineAdapter* engine = EngineAdapter::GetInstance();
    SetMaster(master);
    PVApplication::GetInstance()->TriggerCell(0, ProjectCell(deckACell));
    PVApplication::GetInstance()->TriggerCell(1, ProjectCell(1));
    SetVariable("MXAB", 0.5f);
    SetVariable("FXF1", 0.6f);
    SetVariable("FXF2", 0.2f);
    RunFor(kWarmUpSeconds);
    for (auto _ : state) {
        const long before = g_presented.load();
        const std::uint64_t draws = g_draws.load(), copies = g_copies.load(), readBacks = g_readBacks.load();
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        RunFor(kMeasuredSeconds);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double pictures = double(g_presented.load() - before);
        if (pictures <= 0) {
            Fail(state, "no picture was presented");
            break;
        }
        state.counters["pictures_per_second"] = pictures / wall;
        state.counters["cores"] = (CpuSeconds() - cpu) / wall;
        if (pictures > 0) {
            state.counters["full_target_draws"] = double(g_draws.load() - draws) / pictures;
            state.counters["copies"] = double(g_copies.load() - copies) / pictures;
            state.counters["read_backs"] = double(g_readBacks.load() - readBacks) / pictures;
        }
    }
    float graph = 0, loop = 0;
    engine->GetFrameRates(graph, loop);
    state.counters["graph_busy_rate"] = graph;
    if (const char* shots = std::getenv("PAVO_BENCH_SHOTS")) {
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f x11grab -video_size " +
                                    std::to_string(g_width) + "x" + std::to_string(g_height) + " -i " +
                                    std::getenv("DISPLAY") + " -frames:v 1 '" + shots + "/" + name + ".png'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "FullScreenBench: the screen could not be grabbed\n");
    }
    SetMaster(Master());
}

void BenchmarkScene(benchmark::State& state)
{
    Measure(state, 0, "benchmark_scene");
}

void GeneratorOnDeckA(benchmark::State& state)
{
    Measure(state, kGeneratorCell, "generator_on_deck_a");
}

void MasterInvert(benchmark::State& state)
{
    Measure(state, 0, "master_invert", Master{L"Invert", 1.0f});
}

void MasterInvertHalfMixed(benchmark::State& state)
{
    Measure(state, 0, "master_invert_half_mixed", Master{L"Invert", 0.5f});
}

void MasterMirrorHalfMixed(benchmark::State& state)
{
    Measure(state, 0, "master_mirror_half_mixed", Master{L"Mirror", 0.5f});
}

// The longest frame within the given seconds after deck A is switched to
// the cell, in milliseconds.
double LongestFrameAfterSwitch(int cell, double seconds)
{
    g_longestGap = 0;
    PVApplication::GetInstance()->TriggerCell(0, ProjectCell(cell));
    RunFor(seconds);
    return double(g_longestGap.load()) * 1e-6;
}

// The median and the largest of the figures, under the name.
void CountMedianAndMax(benchmark::State& state, const std::string& name, std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    state.counters[name + "_median"] = figures[figures.size() / 2];
    state.counters[name + "_max"] = figures.back();
}

// The bench scene with deck A switched to the generator cell and back to
// its movie, then to a third movie and back: the longest frame within the
// second after each switch (the first to the generator, which also compiles
// the generator's shaders, on its own), against the median of the steady
// frames between switches.
void SwitchToGenerator(benchmark::State& state)
{
    if (!g_frame) {
        Fail(state, "the program did not start at full screen");
        return;
    }
    constexpr int kSwitches = 5;
    PVApplication* application = PVApplication::GetInstance();
    application->TriggerCell(0, ProjectCell(0));
    application->TriggerCell(1, ProjectCell(1));
    SetVariable("MXAB", 0.5f);
    SetVariable("FXF1", 0.6f);
    SetVariable("FXF2", 0.2f);
    RunFor(kWarmUpSeconds);
    for (auto _ : state) {
        std::vector<double> switches, steady, backToMovie, toMovie, backFromMovie;
        for (int i = 0; i < kSwitches; ++i) {
            // The steady frame: the longest of a quiet half second is the
            // bench scene's own worst.
            g_longestGap = 0;
            const long before = g_presented.load();
            const auto start = std::chrono::steady_clock::now();
            RunFor(0.5);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (g_presented.load() > before)
                steady.push_back(1000.0 * wall / double(g_presented.load() - before));
            switches.push_back(LongestFrameAfterSwitch(kGeneratorCell, 1.0));
            backToMovie.push_back(LongestFrameAfterSwitch(0, 1.0));
            toMovie.push_back(LongestFrameAfterSwitch(kThirdMovieCell, 1.0));
            backFromMovie.push_back(LongestFrameAfterSwitch(0, 0.5));
        }
        std::sort(steady.begin(), steady.end());
        state.counters["steady_frame_ms"] = steady.empty() ? 0 : steady[steady.size() / 2];
        state.counters["first_switch_longest_ms"] = switches.front();
        CountMedianAndMax(state, "later_switches_longest_ms", {switches.begin() + 1, switches.end()});
        CountMedianAndMax(state, "back_to_movie_longest_ms", backToMovie);
        CountMedianAndMax(state, "to_third_movie_longest_ms", toMovie);
        CountMedianAndMax(state, "back_from_third_movie_longest_ms", backFromMovie);
    }
}

// The scenes under this process's size.
void RegisterScenes()
{
    const std::string size = "FullScreen" + std::to_string(g_width) + "x" + std::to_string(g_height);
    benchmark::RegisterBenchmark((size + "/benchmark_scene").c_str(), BenchmarkScene)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark((size + "/generator_on_deck_a").c_str(), GeneratorOnDeckA)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark((size + "/switch_to_generator").c_str(), SwitchToGenerator)
        ->Iterations(1)
        ->UseRealTime();
    const std::pair<const char*, void (*)(benchmark::State&)> masters[] = {
        {"/master_invert", MasterInvert},
        {"/master_invert_half_mixed", MasterInvertHalfMixed},
        {"/master_mirror_half_mixed", MasterMirrorHalfMixed},
    };
    for (const auto& [row, function] : masters)
        benchmark::RegisterBenchmark((size + row).c_str(), function)->Iterations(1)->UseRealTime();
}

// The project: the benchmark's movies and effects, and the generator.
bool WriteProject(const std::string& file)
{
    const std::string a = MjpegMovie(g_width, g_height, kMovieRate, kMovieSeconds, "testsrc2");
    const std::string b = MjpegMovie(g_width, g_height, kMovieRate, kMovieSeconds, "testsrc");
    const std::string c = MjpegMovie(g_width, g_height, kMovieRate, kMovieSeconds, "smptebars");
    if (a.empty() || b.empty() || c.empty())
        return false;
    MixProject project;
    project.Cell(0, 0).path = a;
    project.Cell(0, 0).effect = "Invert";
    project.Cell(0, 1).path = b;
    project.Cell(0, 1).effect = "Motion Blur";
    project.Cell(0, kGeneratorCell).path = "#generator:Pulse Swarm";
    project.Cell(0, kGeneratorCell).effect = "Invert";
    project.Cell(0, kThirdMovieCell).path = c;
    project.Cell(0, kThirdMovieCell).effect = "Invert";
    return project.Write(file);
}

// Boots the program on the project, waits for the load and goes full screen.
bool StartProgram(BootApp& boot, const std::string& project)
{
    if (!boot.Start({L"pavo", wxString::FromUTF8(project).ToStdWstring()}))
        return false;
    g_frame = dynamic_cast<MyFrame*>(PVApplication::GetInstance()->GetFrame());
    if (!g_frame)
        return false;
    EngineAdapter* engine = EngineAdapter::GetInstance();
    return RunUntil([] { return !g_frame->IsLoadPending() && !g_frame->GetLongCommand(); }, 60) &&
           RunUntil([engine] { return engine->GetState() == EngineStateRunning; }, 60) && ToggleFullScreen();
}

// One size: its own X server, preferences, project and boot of the program.
int MeasureAtSize(int argc, char** argv)
{
    RegisterScenes();
    VirtualScreen screen;
    if (!screen.Start()) {
        std::fprintf(stderr, "FullScreenBench: no virtual X server (Xvfb) could be started\n");
        return 1;
    }
    setenv("DISPLAY", screen.Display().c_str(), 1);
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("PAVO_CAMERAS", "none", 1);
    setenv("PAVO_AUDIO_INPUT", "tone:440", 1);
    std::filesystem::create_directories(dir.Path() + "/Pavo");
    const std::string project = dir.File("fullscreen.pavo");
    if (!WriteMixPreferences(dir.Path() + "/Pavo/Pavo_preferences.xml",
                             {{"WIDTH", std::to_string(g_width)}, {"HEIGHT", std::to_string(g_height)}}) ||
        !WriteProject(project)) {
        std::fprintf(stderr, "FullScreenBench: cannot write the preferences or the project\n");
        return 1;
    }

    BootOptions options;
    options.logTarget = [] { return new wxLogStderr; };
    options.resourceFolder = wxString::FromUTF8(PAVO_RUN_FOLDER).ToStdWstring();
    auto* boot = new BootApp(options);
    wxApp::SetInstance(boot);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "FullScreenBench: the toolkit did not start on %s\n", screen.Display().c_str());
        return 1;
    }
    // Every displayer the engine makes counts its presentations.
    DisplayerService::GetInstance()->SetDisplayerFactory(
        [](GPU::Renderer* renderer) -> Displayer* { return new (std::nothrow) CountingDisplayer(renderer); });
    bool started = StartProgram(*boot, project);
    if (!started) {
        std::fprintf(stderr, "FullScreenBench: the program did not start at full screen\n");
        g_frame = nullptr;
    }
    benchmark::RunSpecifiedBenchmarks();
    started = started && !g_sceneFailed;
    benchmark::Shutdown();
    // Closing is refused at full screen: back to the window first.
    if (g_frame) {
        if (EngineAdapter::GetInstance()->IsFullScreen())
            ToggleFullScreen();
        g_frame->Destroy();
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    boot->OnExit();
    wxEntryCleanup();
    return started ? 0 : 1;
}

// The start child: the program on the demo project in a window, as its
// main boots it; the first presented picture ends the process.
constexpr const char* kStartChild = "--start-child";

std::string DemoProject()
{
    return PAVO_RUN_FOLDER "/Demo/Demo.pavo";
}

int RunStartChild(int argc, char** argv, int fd)
{
    g_firstPictureFd = fd;
    BootOptions options;
    options.resourceFolder = wxString::FromUTF8(PAVO_RUN_FOLDER).ToStdWstring();
    auto* boot = new BootApp(options);
    wxApp::SetInstance(boot);
    if (!wxEntryStart(argc, argv))
        return 1;
    DisplayerService::GetInstance()->SetDisplayerFactory(
        [](GPU::Renderer* renderer) -> Displayer* { return new (std::nothrow) CountingDisplayer(renderer); });
    if (!boot->Start({L"pavo", wxString::FromUTF8(DemoProject()).ToStdWstring()}))
        return 1;
    RunFor(120);
    return 1;
}

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds from the exec of the start child to its first picture; 0 when it
// shows none within two minutes.
double StartSeconds(const char* self)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    std::fflush(nullptr);
    const std::int64_t start = SteadyNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(self, self, kStartChild, fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::int64_t shown = 0;
    pollfd wait{fds[0], POLLIN, 0};
    const bool arrived = child > 0 && poll(&wait, 1, 120000) == 1 && read(fds[0], &shown, sizeof shown) == sizeof shown;
    close(fds[0]);
    if (child > 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0) {
        }
    }
    return arrived ? double(shown - start) * 1e-9 : 0;
}

// Seconds of the whole run of pavo-render on the demo's first frame, at
// the program's window size; 0 when it fails.
double RenderSeconds()
{
    std::fflush(nullptr);
    const std::int64_t start = SteadyNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const std::string project = DemoProject();
        execl(PAVO_RENDER_TOOL, PAVO_RENDER_TOOL, "--project", project.c_str(), "--res", PAVO_RUN_FOLDER,
              "--frames", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return 0;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    const double seconds = double(SteadyNanoseconds() - start) * 1e-9;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : 0;
}

// The start row: a warm-up of each, then rounds of the two in turn.
void ProgramStart(benchmark::State& state, const char* self)
{
    constexpr int kRounds = 5;
    g_width = 1280;
    g_height = 720;
    VirtualScreen screen;
    if (!screen.Start()) {
        Fail(state, "no virtual X server (Xvfb) could be started");
        return;
    }
    TempDir dir;
    setenv("DISPLAY", screen.Display().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("PAVO_CAMERAS", "none", 1);
    setenv("PAVO_AUDIO_INPUT", "tone:440", 1);
    // Unattended: no start-up dialog waits for a user.
    setenv("PAVO_CLOSE_AFTER", "120", 1);
    for (auto _ : state) {
        std::vector<double> starts, renders;
        for (int round = 0; round <= kRounds; ++round) {
            const double start = StartSeconds(self), render = RenderSeconds();
            if (start <= 0 || render <= 0) {
                Fail(state, start <= 0 ? "the program showed no picture" : "pavo-render failed on the demo");
                return;
            }
            if (round > 0) {
                starts.push_back(start);
                renders.push_back(render);
            }
        }
        CountMedianAndMax(state, "exec_to_first_picture_s", starts);
        CountMedianAndMax(state, "pavo_render_one_frame_s", renders);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == kStartChild)
        return RunStartChild(1, argv, std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    int result = 0;
    for (const ScreenSize& size : kSizes) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            g_width = size.width;
            g_height = size.height;
            const int code = MeasureAtSize(argc, argv);
            std::fflush(nullptr);
            _exit(code);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "FullScreenBench: the size %dx%d could not run\n", size.width, size.height);
            result = 1;
        }
    }
    const char* self = argv[0];
    benchmark::RegisterBenchmark("Start/demo_first_picture", [self](benchmark::State& state) {
        ProgramStart(state, self);
    })->Iterations(1)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_sceneFailed) {
        std::fprintf(stderr, "FullScreenBench: the start could not be measured\n");
        result = 1;
    }
    return result;
}
