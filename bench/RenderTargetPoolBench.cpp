// The render-target pool's share of a steady frame on the software GL: the
// borrowers take range(0) targets of 1280 by 720 and the frame's end takes
// them back. After the first frame nothing is created, so a frame costs a
// few passes over at most 20 slots.
#include "core/Trace.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class QuietTrace : public Trace {
public:
    void Debug(const wchar_t*) override {}
    void Log(const wchar_t*) override {}
};

void SteadyFrame(benchmark::State& state)
{
    Trace::Install(new QuietTrace);
    GPU::ServiceD3D service;
    DisplayProperties display;
    display.width = 64;
    display.height = 64;
    std::unique_ptr<GPU::Renderer> renderer(service.CreateRenderer(display, IntSize(64, 64), {}));
    RenderTargetPool* pool = RenderTargetPool::GetInstance();
    pool->Init(renderer.get(), IntSize(1280, 720));
    const int borrowers = static_cast<int>(state.range(0));
    // The first frame creates the targets; the steady frames follow.
    for (int i = 0; i < borrowers; ++i)
        pool->Acquire(L"Shader FX");
    pool->EndFrame();
    for (auto _ : state) {
        for (int i = 0; i < borrowers; ++i)
            benchmark::DoNotOptimize(pool->Acquire(L"Shader FX"));
        pool->EndFrame();
    }
    state.counters["targets"] = pool->GetCount();
    pool->ReleaseAll();
    renderer.reset();
    Trace::Uninstall();
}
BENCHMARK(SteadyFrame)->Arg(3)->Arg(20);

} // namespace

BENCHMARK_MAIN();
