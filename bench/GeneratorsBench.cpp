// Every generator file the program ships (res/GENFiles), off screen at
// 640x480, 1280x720 and 1920x1080 (a projector's size) with a tone and clicks
// fed to the analyser. A timed frame is Advance (the audio analysed and the
// tempo stepped with it) and glFinish. Each benchmark reports how many times
// faster than real time at the engine's 10 ms frame period the generator runs
// ("x_realtime_10ms"), and its cost against a plain GPUSurface copy of a
// whole target of that size timed in the same run ("x_copy"). The
// GeneratorStart rows time what a cell's switch to a generator costs the
// render thread at 1280x720 and 1920x1080: Start, its first frame and
// glFinish, the generator stopped again between two, with the engine's render
// target pool in use as a frame of the mix leaves it.
#include "control/audio/AudioAnalyzer.h"
#include "core/Singleton.h"
#include "generators/Generator.h"
#include "generators/offscreen/GeneratorHarness.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/targets/RenderTargetPool.h"
#include "tests/support/FakeAudioSource.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <wx/init.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFramePeriod = 0.010;

// Opens the harness at the row's size and starts the generator of the file;
// null, with the row skipped and why, when either fails.
std::unique_ptr<Generator> OpenAndStart(benchmark::State& state, GeneratorHarness& harness, HarnessOptions& options,
                                        const std::wstring& file)
{
    options.size = IntSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    if (!harness.Open(options, std::filesystem::absolute(PAVO_GENFILES).wstring(), error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    std::unique_ptr<Generator> generator = harness.Load(file, error);
    if (!generator || !generator->Start()) {
        state.SkipWithError(generator ? "the generator does not start" : error.c_str());
        return nullptr;
    }
    return generator;
}

void RunGenerator(benchmark::State& state, const std::wstring& file)
{
    GeneratorHarness harness;
    HarnessOptions options;
    std::unique_ptr<Generator> generator = OpenAndStart(state, harness, options, file);
    if (!generator)
        return;
    FakeAudioSource audio;
    AudioAnalyzer::GetInstance()->SetAudioSource(&audio);
    // A second of sound, handed over a window at a time.
    const std::vector<std::int16_t> sound = ToneWithClicks(0, 44100, 44100, 110, 120);
    std::size_t at = 0;
    auto feed = [&] {
        audio.Deliver(std::vector<std::int16_t>(sound.begin() + std::ptrdiff_t(at), sound.begin() + std::ptrdiff_t(at + 1024)));
        at = (at + 441) % (sound.size() - 1024);
    };
    // A first frame builds the programs, which is not what is measured.
    feed();
    harness.Frame(*generator, 0.0);
    glFinish();

    double time = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        feed();
        time += kFramePeriod;
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        harness.Frame(*generator, time);
        glFinish();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    generator->Stop();
    generator->ReleaseGPUResources();
    generator.reset();
    AudioAnalyzer::GetInstance()->DetachAudioSource();

    // The same number of plain copies, as the reference.
    OffscreenHarness& plain = harness.GetHarness();
    GPU::Texture2D* input = plain.AddTexture(HarnessPictures::Ramp(options.size.width, options.size.height));
    GPU::Texture2D* output = plain.AddTarget();
    plain.CopyFrame(output, input);
    glFinish();
    const Clock::time_point copyStart = Clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        plain.CopyFrame(output, input);
        glFinish();
    }
    const double copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count();
    if (seconds > 0 && copySeconds > 0) {
        state.counters["x_realtime_10ms"] = iterations * kFramePeriod / seconds;
        state.counters["x_copy"] = seconds / copySeconds;
    }
}

void StartGenerator(benchmark::State& state, const std::wstring& file)
{
    GeneratorHarness harness;
    HarnessOptions options;
    std::unique_ptr<Generator> generator = OpenAndStart(state, harness, options, file);
    if (!generator)
        return;
    // The pool as the mix's passes leave it, and the programs built.
    for (int i = 0; i < 2; ++i)
        RenderTargetPool::GetInstance()->Acquire(L"Shader FX");
    harness.Frame(*generator, 0.0);
    glFinish();
    generator->Stop();
    double time = 0;
    for (auto _ : state) {
        time += kFramePeriod;
        const Clock::time_point start = Clock::now();
        const bool started = generator->Start();
        harness.Frame(*generator, time);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        generator->Stop();
        if (!started) {
            state.SkipWithError("the generator does not start again");
            break;
        }
    }
    generator->ReleaseGPUResources();
    generator.reset();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv))
        return 1;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(PAVO_GENFILES))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        const std::wstring file = path.filename().wstring();
        benchmark::RegisterBenchmark(("Generator/" + path.stem().string()).c_str(),
                                     [file](benchmark::State& state) { RunGenerator(state, file); })
            ->Args({640, 480})
            ->Args({1280, 720})
            ->Args({1920, 1080})
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("GeneratorStart/pulse_swarm",
                                 [](benchmark::State& state) { StartGenerator(state, L"pulse_swarm.xml"); })
        ->Args({1280, 720})
        ->Args({1920, 1080})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SingletonRegistry::DeleteAll();
    wxEntryCleanup();
    return 0;
}
