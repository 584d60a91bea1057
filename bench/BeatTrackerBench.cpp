// Beat tracking of 60 s of audio (a 120 BPM click track over noise, 44.1 kHz,
// 512-sample buffers). The "audio_s" rate counter, seconds of audio tracked
// per second, is the multiple of real time.
#include "control/beat/BeatTracker.h"
#include "core/Rand15.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kSamples = 512;
constexpr double kSeconds = 60.0;

std::vector<std::int16_t> MakeAudio()
{
    // The fixed seed makes the noise repeat, so separate runs track the same samples.
    SeedRand15(17);
    std::vector<std::int16_t> audio(static_cast<size_t>(kRate * kSeconds));
    // 22050 samples, half a second; the modulo below restarts t at 0 on each multiple of it, which
    // gives two clicks a second.
    const long spacing = static_cast<long>(kRate / 2.0);
    for (size_t i = 0; i < audio.size(); ++i) {
        const double t = static_cast<double>(i % spacing) / kRate;
        // The decay cuts the click to about a third after 3.4 ms, so it has died out long before
        // the next one.
        const double click = 12000.0 * std::sin(2.0 * std::numbers::pi * 80.0 * t) * std::exp(-t / 0.0034);
        const double noise = (Rand15() - 16384) / 16.0;
        audio[i] = static_cast<std::int16_t>(click + noise);
    }
    return audio;
}

void BM_TrackSixtySeconds(benchmark::State& state)
{
    const std::vector<std::int16_t> audio = MakeAudio();
    // The division rounds down: 2646000 samples give 5167 whole buffers, and the last 496 samples
    // are not tracked, so no read passes the end.
    const long buffers = static_cast<long>(audio.size()) / kSamples;
    const double gap = kSamples * 1000.0 / kRate;
    for (auto _ : state) {
        // A new tracker per iteration keeps one pass's state out of the next; its construction and
        // Setup are timed too.
        BeatTracker tracker;
        tracker.Setup(kRate, kSamples);
        std::int32_t beats = 0;
        for (long b = 0; b < buffers; ++b) {
            const std::int16_t* buffer = audio.data() + b * kSamples;
            beats += tracker.Process(buffer, buffer, 1000.0 + b * gap) != 0;
        }
        benchmark::DoNotOptimize(beats);
    }
    state.counters["audio_s"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_TrackSixtySeconds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
