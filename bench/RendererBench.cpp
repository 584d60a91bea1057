// Frames per second of the renderer's empty frame off screen: begin the
// frame, clear, end it and present, waiting for the GPU to finish each one
// so that queued work is not counted as done.
#include "gpu/GPUValues.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>

namespace {

void FrameOffScreen(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    GPU::ServiceD3D service;
    DisplayProperties display;
    display.width = width;
    display.height = height;
    std::unique_ptr<GPU::Renderer> renderer(service.CreateRenderer(display, IntSize(width, height), {}));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    const GPU::Color color(0.2f, 0.4f, 0.6f, 1.0f);
    for (auto _ : state) {
        renderer->BeginFrame();
        renderer->ClearColor(color);
        renderer->EndFrame();
        if (renderer->Present() != GPU::kSuccess) {
            state.SkipWithError("present failed");
            break;
        }
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(FrameOffScreen)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
