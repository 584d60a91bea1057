// The per-frame conversions of the blitter on a 1280 x 720 UYVY video frame,
// in megapixels per second, next to a plain memcpy of the same bytes: the
// rate at which this machine moves that memory at all.
#include "core/pixels/W32BlitterService.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kVideoWidth = 1280;
constexpr int kVideoHeight = 720;

struct Frame {
    Frame(PixelKind kind, int width, int height)
        : bytes(std::size_t(width) * height * PixelBuffer::GetBytesPerPixel(kind))
    {
        // A varied picture, so that no colour term is constant.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t((i * 37) ^ (i >> 11));
        buffer.Set(width, height, bytes.data(), kind, width * PixelBuffer::GetBytesPerPixel(kind), false);
    }
    std::vector<std::uint8_t> bytes;
    PixelBuffer buffer;
};

void ReportPixels(benchmark::State& state, std::int64_t pixels, std::int64_t bytes)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes * state.iterations());
}

void Convert(benchmark::State& state, int width, int height)
{
    W32BlitterService blitter;
    Frame src(PixelKindUyvy, kVideoWidth, kVideoHeight);
    Frame dst(PixelKindBgra32, width, height);
    for (auto _ : state) {
        blitter.Convert(&src.buffer, &dst.buffer);
        benchmark::ClobberMemory();
    }
    ReportPixels(state, std::int64_t(width) * height, std::int64_t(src.bytes.size()));
}

void Memcpy(benchmark::State& state, std::size_t bytes, std::int64_t pixels)
{
    std::vector<std::uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    ReportPixels(state, pixels, std::int64_t(bytes));
}

void UyvyToRgb32(benchmark::State& state) { Convert(state, kVideoWidth, kVideoHeight); }
void UyvyToRgb32Scaled640x480(benchmark::State& state) { Convert(state, 640, 480); }

// The limit: the UYVY frame's bytes copied as they are, counted as its pixels.
void MemcpyUyvyFrame(benchmark::State& state)
{
    Memcpy(state, std::size_t(kVideoWidth) * kVideoHeight * 2, std::int64_t(kVideoWidth) * kVideoHeight);
}
// The bytes each conversion writes, for comparison.
void MemcpyRgb32Frame(benchmark::State& state)
{
    Memcpy(state, std::size_t(kVideoWidth) * kVideoHeight * 4, std::int64_t(kVideoWidth) * kVideoHeight);
}
void MemcpyRgb32Frame640x480(benchmark::State& state)
{
    Memcpy(state, std::size_t(640) * 480 * 4, std::int64_t(640) * 480);
}

BENCHMARK(MemcpyUyvyFrame);
BENCHMARK(MemcpyRgb32Frame);
BENCHMARK(UyvyToRgb32);
BENCHMARK(MemcpyRgb32Frame640x480);
BENCHMARK(UyvyToRgb32Scaled640x480);

} // namespace

BENCHMARK_MAIN();
