// The built-in processors off screen at the engine sizes 640x480 and
// 1280x720 (the effects that move on with time at 640x480). A timed frame is SetTime, Process and EndFrame, waiting for the
// GPU to finish. Each benchmark reports how many times faster than real time
// at 60 frames per second the effect runs ("x_realtime_60fps"), and its cost
// against a plain GPUSurface copy of the same input timed in the same run
// ("x_copy").
//
// The two-pass sample shader effect ("Trail Cube": a double-buffered trail
// target, then a cube in perspective wearing it) runs at both sizes at the
// detected GPU level, and reports its cost against Contrast's shader
// processor at level 1 on the same input, timed in the same run
// ("x_contrast"), instead of the copy.
#include "effects/builtin/ComicProcessor.h"
#include "effects/builtin/ContrastProcessor.h"
#include "effects/builtin/EarthQuakeProcessor.h"
#include "effects/builtin/KaleidoProcessor.h"
#include "effects/builtin/LarsenSimpleProcessor.h"
#include "effects/builtin/MotionBlurProcessor.h"
#include "effects/builtin/RGBCycleProcessor.h"
#include "core/files/Path.h"
#include "effects/builtin/RotoZoomProcessor.h"
#include "effects/shader/ShaderFXEffect.h"
#include "effects/shader/ShaderFXList.h"
#include "effects/builtin/StripsProcessor.h"
#include "effects/builtin/StroboscopeProcessor.h"
#include "effects/builtin/TilingProcessor.h"
#include "effects/offscreen/OffscreenHarness.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the effect's processor at the level on a ramp, with the parameters
// (two unless told).
void RunEffect(benchmark::State& state, std::int32_t level, Effect& effect, const float* parameters, int count = 2)
{
    OffscreenHarness harness;
    HarnessOptions options;
    options.level = level;
    options.size = IntSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    if (!harness.Open(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(options.size.width, options.size.height));
    GPU::RenderTarget2D* output = harness.AddTarget();
    effect.CreateGPUResources(harness.GetRenderer());
    std::unique_ptr<Processor> processor(effect.CreateProcessor());
    if (!input || !output || !processor || !processor->StartWithRenderer(0.0)) {
        state.SkipWithError("the processor could not start");
        return;
    }
    // A first frame builds the programs, which is not what is measured.
    harness.RunFrame(*processor, 0.0, output, input, count, parameters);
    glFinish();

    double time = 0;
    const Clock::time_point effectStart = Clock::now();
    for (auto _ : state) {
        time += 1.0 / 60;
        processor->SetTimeForward(time);
        if (!processor->ProcessWithRenderer(output, input, count, parameters)) {
            state.SkipWithError("the processor drew nothing");
            break;
        }
        processor->EndFrameForward();
        glFinish();
    }
    const double effectSeconds = std::chrono::duration<double>(Clock::now() - effectStart).count();
    const auto iterations = static_cast<double>(state.iterations());
    processor->StopForward();

    // The same number of plain copies, as the reference.
    harness.CopyFrame(output, input);
    glFinish();
    const Clock::time_point copyStart = Clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        harness.CopyFrame(output, input);
        glFinish();
    }
    const double copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count();

    if (effectSeconds > 0 && copySeconds > 0) {
        state.counters["x_realtime_60fps"] = iterations / 60.0 / effectSeconds;
        state.counters["x_copy"] = effectSeconds / copySeconds;
    }
}

void ContrastLevel1(benchmark::State& state)
{
    Contrast contrast;
    const float parameters[2] = {0.7f, 0.3f};
    RunEffect(state, 1, contrast, parameters);
}

void ContrastLevel0(benchmark::State& state)
{
    Contrast contrast;
    const float parameters[2] = {0.7f, 0.3f};
    RunEffect(state, 0, contrast, parameters);
}

void MotionBlurDefaults(benchmark::State& state)
{
    MotionBlur blur;
    const float parameters[2] = {0.5f, 0.0f};
    RunEffect(state, 0, blur, parameters);
}

void KaleidoAt36Sectors(benchmark::State& state)
{
    Kaleido kaleido;
    const float parameters[2] = {0.5f, 1.0f};
    RunEffect(state, 0, kaleido, parameters);
}

void TilingAt20By20(benchmark::State& state)
{
    Tiling tiling;
    const float parameters[2] = {1.0f, 0.0f};
    RunEffect(state, 0, tiling, parameters);
}

void RotoZoomDefaults(benchmark::State& state)
{
    RotoZoom rotoZoom;
    const float parameters[2] = {0.5f, 0.8f};
    RunEffect(state, 0, rotoZoom, parameters);
}

void ComicDefaults(benchmark::State& state)
{
    Comic comic;
    const float parameters[2] = {0.0f, 0.2f};
    RunEffect(state, 0, comic, parameters);
}

void LarsenDefaults(benchmark::State& state)
{
    LarsenSimple larsen;
    const float parameters[2] = {0.2f, 0.5f};
    RunEffect(state, 0, larsen, parameters);
}

void EarthQuakeEveryFrame(benchmark::State& state)
{
    EarthQuake quake;
    const float parameters[2] = {0.5f, 1.0f};
    RunEffect(state, 0, quake, parameters);
}

void StroboscopeToTheNegativeSoft(benchmark::State& state)
{
    Stroboscope strobe;
    const float parameters[3] = {0.8f, 0.4f, 1.0f};
    RunEffect(state, 0, strobe, parameters, 3);
}

void RGBCycleDefaults(benchmark::State& state)
{
    RGBCycle cycle;
    const float parameters[2] = {0.5f, 0.0f};
    RunEffect(state, 0, cycle, parameters);
}

void StripsEnlarging(benchmark::State& state)
{
    Strips strips;
    const float parameters[2] = {0.2f, 1.0f};
    RunEffect(state, 0, strips, parameters);
}

// The listed effect of that name; the caller owns every listed effect.
std::unique_ptr<ShaderFXEffect> LoadSample(const std::wstring& name)
{
    Path::SetAlias(L"fx", L"" PAVO_FX_FILES);
    ShaderFXList::Load();
    std::unique_ptr<ShaderFXEffect> found;
    for (int i = 0; i < ShaderFXList::GetCount(); ++i) {
        std::unique_ptr<ShaderFXEffect> effect(ShaderFXList::Get(i));
        if (!found && name == effect->GetName())
            found = std::move(effect);
    }
    ShaderFXList::Clear();
    return found;
}

// One frame of the processor at the time, waited for: its seconds, or -1
// when it drew nothing.
double TimedFrame(Processor& processor, double time, GPU::Texture2D* output, GPU::Texture2D* input,
                  const float* parameters)
{
    const Clock::time_point start = Clock::now();
    processor.SetTimeForward(time);
    const bool drawn = processor.ProcessWithRenderer(output, input, 2, parameters);
    processor.EndFrameForward();
    glFinish();
    return drawn ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
}

// Each iteration times one frame of the sample (the benchmark's time) and
// one of Contrast's level-1 processor, so both see the same run.
void TrailCube(benchmark::State& state)
{
    OffscreenHarness harness;
    HarnessOptions options;
    options.size = IntSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    if (!harness.Open(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<ShaderFXEffect> effect = LoadSample(L"Trail Cube");
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(options.size.width, options.size.height));
    GPU::RenderTarget2D* output = harness.AddTarget();
    if (!effect || !effect->CreateGPUResources(harness.GetRenderer())) {
        state.SkipWithError("the sample could not be read or set up");
        return;
    }
    std::unique_ptr<Processor> processor(effect->CreateProcessor());
    Contrast contrast;
    ContrastProcessorGPULevel1 reference(harness.GetRenderer(), &contrast);
    if (!input || !output || !processor || !processor->StartWithRenderer(0.0) || !reference.StartWithRenderer(0.0)) {
        state.SkipWithError("the processors could not start");
        return;
    }
    // Trail below its top, so that both passes draw every frame.
    const float parameters[2] = {0.6f, 0.5f};
    const float contrastParameters[2] = {0.7f, 0.3f};
    // First frames build the programs, which is not what is measured.
    harness.RunFrame(*processor, 0.0, output, input, 2, parameters);
    harness.RunFrame(reference, 0.0, output, input, 2, contrastParameters);
    glFinish();

    double time = 0, effectSeconds = 0, contrastSeconds = 0;
    for (auto _ : state) {
        time += 1.0 / 60;
        const double effectFrame = TimedFrame(*processor, time, output, input, parameters);
        const double contrastFrame = TimedFrame(reference, time, output, input, contrastParameters);
        if (effectFrame < 0 || contrastFrame < 0) {
            state.SkipWithError("a processor drew nothing");
            break;
        }
        state.SetIterationTime(effectFrame);
        effectSeconds += effectFrame;
        contrastSeconds += contrastFrame;
    }
    reference.StopForward();
    if (effectSeconds > 0 && contrastSeconds > 0) {
        state.counters["x_realtime_60fps"] = static_cast<double>(state.iterations()) / 60.0 / effectSeconds;
        state.counters["x_contrast"] = effectSeconds / contrastSeconds;
    }
}

BENCHMARK(ContrastLevel1)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ContrastLevel0)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MotionBlurDefaults)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(KaleidoAt36Sectors)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TilingAt20By20)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RotoZoomDefaults)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ComicDefaults)->Args({640, 480})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LarsenDefaults)->Args({640, 480})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EarthQuakeEveryFrame)->Args({640, 480})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(StroboscopeToTheNegativeSoft)->Args({640, 480})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RGBCycleDefaults)->Args({640, 480})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(StripsEnlarging)->Args({640, 480})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TrailCube)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
