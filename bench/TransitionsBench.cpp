// The transitions off screen at the engine size 1280x720: the linear
// cross-fade at GPU level 1 (two scenes through the intermediate target) and
// at level 2 (one pass of a blend shader), and the circular mask at level 2.
// A timed frame is one Render, waiting for the GPU to finish. Each benchmark
// reports how many times faster than real time at 60 frames per second the
// transition runs ("x_realtime_60fps"), and its cost against a plain
// GPUSurface copy of picture A timed in the same run ("x_copy").
#include "core/files/Path.h"
#include "effects/transitions/MaskTransitionEffect.h"
#include "effects/transitions/TransparencyTransitionEffect.h"
#include "effects/offscreen/OffscreenHarness.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "sources/VisualSourceService.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <wx/image.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void RunTransition(benchmark::State& state, std::int32_t level, TransitionEffect& transition, float position)
{
    OffscreenHarness harness;
    HarnessOptions options;
    options.level = level;
    options.size = IntSize(1280, 720);
    std::string error;
    if (!harness.Open(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Path::SetAlias(L"res", L"" PAVO_GENERATED_RESOURCES);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
    if (!VisualSourceService::PeekInstance())
        VisualSourceService::GetInstance()->InstallHandlers(false);
    GPU::Renderer* renderer = harness.GetRenderer();
    GPU::Texture2D* a = harness.AddTexture(HarnessPictures::Ramp(1280, 720));
    GPU::Texture2D* b = harness.AddTexture(HarnessPictures::AlphaRamp(1280, 720));
    GPU::RenderTarget2D* output = harness.AddTarget();
    if (!a || !b || !output || !TransitionEffect::CreateSharedResources(renderer) ||
        !transition.CreateGPUResources(renderer)) {
        state.SkipWithError("the transition could not be set up");
        transition.ReleaseGPUResources();
        TransitionEffect::ReleaseSharedResources();
        return;
    }
    transition.SetBlendMode(TransitionBlendNormal);
    // A first frame builds the programs, which is not what is measured.
    transition.Render(renderer, output, a, b, position, Vector2(0, 0), Vector2(1, 1));
    glFinish();

    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        transition.Render(renderer, output, a, b, position, Vector2(0, 0), Vector2(1, 1));
        glFinish();
    }
    const double seconds = Seconds(start);
    const auto iterations = static_cast<double>(state.iterations());

    harness.CopyFrame(output, a);
    glFinish();
    const Clock::time_point copyStart = Clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        harness.CopyFrame(output, a);
        glFinish();
    }
    const double copySeconds = Seconds(copyStart);
    transition.ReleaseGPUResources();
    TransitionEffect::ReleaseSharedResources();

    if (seconds > 0 && copySeconds > 0) {
        state.counters["x_realtime_60fps"] = iterations / 60.0 / seconds;
        state.counters["x_copy"] = seconds / copySeconds;
    }
}

void CrossFadeLevel1(benchmark::State& state)
{
    TransparencyTransitionEffect linear(TransparencyLinear);
    RunTransition(state, 1, linear, 0.5f);
}

void CrossFadeLevel2(benchmark::State& state)
{
    TransparencyTransitionEffect linear(TransparencyLinear);
    RunTransition(state, 2, linear, 0.5f);
}

void CircularMaskLevel2(benchmark::State& state)
{
    MaskTransitionEffect circle(MaskCircular);
    RunTransition(state, 2, circle, 0.5f);
}

BENCHMARK(CrossFadeLevel1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CrossFadeLevel2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CircularMaskLevel2)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
