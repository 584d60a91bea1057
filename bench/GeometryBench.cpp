// The cost of drawing through the geometry classes off screen: a textured
// rectangle over the whole target (passes per second) at two sizes, a frame
// of 1000 small textured rectangles, and, for scale, a memcpy of one
// target's bytes. Each pass waits for the GPU, so queued work is counted.
#include "gpu/GPUSurface.h"
#include "gpu/Mapping.h"
#include "gpu/Renderer.h"
#include "gpu/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/Texture.h"
#include "gpu/TransformationMatrix.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Texture.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

class BenchTextureImpl : public GPU::TextureImpl {
public:
    BenchTextureImpl(GPU::Texture* texture, GPU::Renderer* renderer, d3d9::Texture* deviceTexture)
        : TextureImpl(texture, renderer), m_deviceTexture(deviceTexture)
    {
    }
    ~BenchTextureImpl() override { m_deviceTexture->Release(); }
    d3d9::Texture* GetDeviceTexture() override { return m_deviceTexture; }

private:
    d3d9::Texture* m_deviceTexture;
};

struct Scene {
    GPU::ServiceD3D service;
    std::unique_ptr<GPU::Renderer> renderer;
    std::unique_ptr<GPU::Texture2D> texture;

    bool Open(int width, int height)
    {
        DisplayProperties display;
        display.width = width;
        display.height = height;
        renderer.reset(service.CreateRenderer(display, IntSize(width, height), {}));
        if (!renderer)
            return false;
        d3d9::Device* device = static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice();
        d3d9::Texture* deviceTexture = nullptr;
        if (device->CreateTexture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1,
                                  d3d9::kUsageDynamic, d3d9::Format::A8R8G8B8, d3d9::Pool::Default,
                                  &deviceTexture) != d3d9::kOk)
            return false;
        texture = std::make_unique<GPU::Texture2D>(renderer.get());
        texture->size = IntSize(width, height);
        texture->implementation = new BenchTextureImpl(texture.get(), renderer.get(), deviceTexture);
        return true;
    }
};

const GPU::MeshArraysConfiguration kTextured(false, false, {2});

void FullTargetTexturedPass(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Scene scene;
    if (!scene.Open(width, height)) {
        state.SkipWithError("no renderer");
        return;
    }
    GPU::GPUSurface surface(scene.renderer.get(), 1, kTextured, Vector2(1, 1));
    surface.SetTexture(0, scene.texture.get());
    const auto pass = [&] {
        scene.renderer->BeginFrame();
        scene.renderer->BeginSceneOnBackBuffer();
        surface.Draw();
        scene.renderer->EndScene();
        scene.renderer->EndFrame();
        glFinish();
    };
    pass();  // builds the fixed-function programs outside the timing
    for (auto _ : state)
        pass();
    state.counters["passes"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ThousandSmallQuads(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open(640, 480)) {
        state.SkipWithError("no renderer");
        return;
    }
    GPU::GPUSurface surface(scene.renderer.get(), 1, kTextured, Vector2(0.02f, 0.02f));
    surface.SetTexture(0, scene.texture.get());
    GPU::TransformationMatrix* world = scene.renderer->GetWorldMatrix();
    const auto frame = [&] {
        scene.renderer->BeginFrame();
        scene.renderer->BeginSceneOnBackBuffer();
        for (int i = 0; i < 1000; ++i) {
            world->LoadIdentity();
            world->Translate(Vector3(static_cast<float>(i % 40) / 20.0f - 0.975f,
                                     static_cast<float>(i / 40) / 12.5f - 0.96f, 0));
            surface.Draw();
        }
        scene.renderer->EndScene();
        scene.renderer->EndFrame();
        glFinish();
    };
    frame();  // builds the fixed-function programs outside the timing
    for (auto _ : state)
        frame();
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void MemcpyOfOneTarget(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["copies"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(FullTargetTexturedPass)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ThousandSmallQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyOfOneTarget)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
