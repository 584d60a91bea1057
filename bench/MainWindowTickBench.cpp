// How long one tick of the main window takes with the demo project loaded
// and its movie playing on deck A, also as a fraction of the 30 ms that
// separate two ticks. The whole program boots over the build's run folder,
// with a temporary configuration folder. Needs an X display (make bench runs
// under a virtual one).
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/Project.h"
#include "ui/shell/BootApp.h"
#include "ui/window/MyFrame.h"
#include "ui/PVApplication.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

MyFrame* g_frame = nullptr;

template <class Done> bool TickUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxTimerEvent event(g_frame->GetTimer());
        g_frame->OnTimer(event);
        g_frame->GetTimer().Stop();
    }
    return true;
}

void TickWithTheDemoPlaying(benchmark::State& state)
{
    if (!g_frame) {
        state.SkipWithError("the program did not start");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wxTimerEvent event(g_frame->GetTimer());
        g_frame->OnTimer(event);
        g_frame->GetTimer().Stop();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    const double perTick = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_tick"] = perTick * 1000.0;
    state.counters["of_30ms"] = perTick / 0.030;
}
BENCHMARK(TickWithTheDemoPlaying)->Unit(benchmark::kMillisecond)->Iterations(300);

// Boots the program on the demo, waits for the load and plays the movie.
bool StartProgram(BootApp& boot)
{
    const std::wstring demo = wxString::FromUTF8(std::string(PAVO_RUN_FOLDER) + "/Demo/Demo.pavo").ToStdWstring();
    if (!boot.Start({L"pavo", demo}))
        return false;
    g_frame = dynamic_cast<MyFrame*>(PVApplication::GetInstance()->GetFrame());
    if (!g_frame)
        return false;
    for (int i = 0; i < 100 && !g_frame->GetTimer().IsRunning(); ++i)
        wxTheApp->ProcessPendingEvents();
    g_frame->GetTimer().Stop();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    if (!TickUntil([] { return !g_frame->IsLoadPending() && !g_frame->GetLongCommand(); }) ||
        !TickUntil([&] { return engine->GetState() == EngineStateRunning; }))
        return false;
    Bank* bank = Project::GetInstance()->GetDeckBank(0).Get();
    PVApplication::GetInstance()->TriggerCell(0, bank->GetCell(6));
    return TickUntil([&] { return engine->GetDeckCell(0) == bank->GetCell(6); });
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "MainWindowTickBench: needs an X display\n");
        return 0;
    }
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("pavo-tick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("PAVO_CAMERAS", "none", 1);
    setenv("PAVO_AUDIO_INPUT", "tone:440", 1);

    BootOptions options;
    options.logTarget = [] { return new wxLogStderr; };
    options.resourceFolder = wxString::FromUTF8(PAVO_RUN_FOLDER).ToStdWstring();
    auto* boot = new BootApp(options);
    wxApp::SetInstance(boot);
    if (!wxEntryStart(argc, argv))
        return 1;
    if (!StartProgram(*boot))
        std::fprintf(stderr, "MainWindowTickBench: the program did not start on the demo\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window's destruction stops the engine before the services go.
    if (g_frame)
        g_frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    boot->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(config);
    return 0;
}
