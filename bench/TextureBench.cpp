// Frames per second of the per-frame texture paths on the software GL, each
// next to a memcpy of the same bytes in the same run: the upload of a
// 1280 by 720 UYVY picture (through each route a card may need) and of a
// 32-bit one, and the read-back of three 320 by 240 previews from 1280 by
// 720 targets. Each frame waits for the GPU, so queued work is not counted
// as done.
#include "core/pixels/PixelBuffer.h"
#include "core/pixels/W32BlitterService.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "gpu/textures/TextureToBitmapConverter.h"
#include "platform/d3d9/TestControls.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Session {
    explicit Session(const d3d9::test::Controls& controls)
    {
        d3d9::test::SetControls(controls);
        BlitterService::Install(new W32BlitterService);
        DisplayProperties display;
        display.width = 64;
        display.height = 64;
        renderer.reset(service.CreateRenderer(display, IntSize(64, 64), {}));
    }
    ~Session()
    {
        renderer.reset();
        BlitterService::Uninstall();
        d3d9::test::ResetControls();
    }
    GPU::ServiceD3D service;
    std::unique_ptr<GPU::Renderer> renderer;
};

void Rate(benchmark::State& state, std::size_t bytesPerFrame)
{
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytesPerFrame));
}

// range(0): 0 a 32-bit picture; 1 UYVY on a card with UYVY textures;
// 2 UYVY through the shared surface; 3 UYVY converted by the CPU blitter.
void UploadPerFrame(benchmark::State& state)
{
    const int route = static_cast<int>(state.range(0));
    d3d9::test::Controls controls;
    controls.profile.uyvyTexture = route == 1;
    controls.profile.uyvySurface = route != 3;
    Session session(controls);
    const PixelKind kind = route == 0 ? PixelKindBgra32 : PixelKindUyvy;
    const int rowBytes = kWidth * PixelBuffer::GetBytesPerPixel(kind);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes) * kHeight, 0x80);
    auto picture = std::make_unique<PixelBuffer>();
    picture->Set(kWidth, kHeight, pixels.data(), kind, rowBytes, false);
    if (!session.renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    std::unique_ptr<GPU::BitmapTexture2D> texture(
        route == 0 ? GPU::CreateBitmapTexture2DWithFormat(session.renderer.get(), picture.get(), GPU::kFormatRGB32)
                   : GPU::CreateBitmapTexture2D(session.renderer.get(), picture.get()));
    if (!texture) {
        state.SkipWithError("no texture");
        return;
    }
    for (auto _ : state) {
        if (texture->Upload() != GPU::kSuccess) {
            state.SkipWithError("upload failed");
            break;
        }
        glFinish();
    }
    Rate(state, static_cast<std::size_t>(picture->GetByteCount()));
}
BENCHMARK(UploadPerFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bytes as the uploads, copied in memory: range(0) bytes per pixel.
void MemcpyPicture(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 0x80), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Rate(state, bytes);
}
BENCHMARK(MemcpyPicture)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ReadBackThreePreviews(benchmark::State& state)
{
    Session session(d3d9::test::Controls{});
    GPU::Renderer* renderer = session.renderer.get();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    std::vector<std::unique_ptr<GPU::RenderTarget2D>> targets;
    for (int i = 0; i < 3; ++i)
        targets.emplace_back(GPU::CreateRenderTarget2D(renderer, IntSize(kWidth, kHeight), GPU::kFormatARGB32, L"output"));
    std::unique_ptr<GPU::TextureToBitmapConverter> converter(
        GPU::CreateTextureToBitmapConverter(renderer, IntSize(320, 240)));
    if (converter->errorFlag || targets.back()->errorFlag) {
        state.SkipWithError("no converter");
        return;
    }
    for (auto _ : state) {
        for (auto& target : targets) {
            PixelBuffer* picture = nullptr;
            if (converter->Convert(target.get(), &picture) != GPU::kSuccess) {
                state.SkipWithError("read-back failed");
                return;
            }
            benchmark::DoNotOptimize(picture->GetData());
        }
    }
    Rate(state, 3u * 320u * 240u * 4u);
}
BENCHMARK(ReadBackThreePreviews)->Unit(benchmark::kMicrosecond)->UseRealTime();

void MemcpyThreePreviews(benchmark::State& state)
{
    const std::size_t bytes = 320u * 240u * 4u;
    std::vector<std::uint8_t> from(bytes, 0x80), to(bytes);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
    }
    Rate(state, 3 * bytes);
}
BENCHMARK(MemcpyThreePreviews)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
