// Analysing a minute of audio as the running system does: every 1 024-byte
// buffer goes through the DC filter and into the analyser's copy, and one
// analysis runs per 30 ms tick. Reported as a multiple of real time.
#include "control/audio/AudioAnalyzer.h"
#include "control/audio/AudioInput.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSamplesPerBuffer = 512;
constexpr double kSeconds = 60.0;

class BenchInput : public AudioInput {
public:
    bool Open(const AudioFormat&) override { return true; }
    void Close() override {}
    bool Start() override { return true; }
    bool Stop() override { return true; }
    void Capture(std::int16_t* samples)
    {
        FilterSamples(samples, kSamplesPerBuffer);
        AudioBuffer buffer(kSamplesPerBuffer * 2, reinterpret_cast<std::uint8_t*>(samples));
        NotifyBuffer(buffer);
    }
};

// A minute of music-like input: a bass line, a melody and a beat.
std::vector<std::int16_t> MakeMinute()
{
    std::vector<std::int16_t> s(std::size_t(kSeconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double beat = std::fmod(t, 0.5);
        const double v = 6000 * std::sin(2 * M_PI * 55 * t) + 3000 * std::sin(2 * M_PI * (440 + 220 * std::sin(t)) * t) +
                         12000 * std::exp(-beat / 0.01) * std::sin(2 * M_PI * 100 * beat);
        s[i] = std::int16_t(std::lround(std::fmax(-32767, std::fmin(32767, v))));
    }
    return s;
}

void BM_AnalyseOneMinute(benchmark::State& state)
{
    const std::vector<std::int16_t> minute = MakeMinute();
    BenchInput input;
    input.Open(AudioFormat{kRate, 16, 1});
    AudioAnalyzer* analyzer = AudioAnalyzer::GetInstance();
    analyzer->SetAudioSource(&input);
    std::vector<std::int16_t> buffer(kSamplesPerBuffer);
    for (auto _ : state) {
        double audioTime = 0.0, nextTick = 0.0;
        for (std::size_t at = 0; at + kSamplesPerBuffer <= minute.size(); at += kSamplesPerBuffer) {
            std::memcpy(buffer.data(), &minute[at], kSamplesPerBuffer * 2);
            input.Capture(buffer.data());
            audioTime += double(kSamplesPerBuffer) / kRate;
            while (nextTick <= audioTime) {
                analyzer->AnalyzeAt(nextTick);
                nextTick += 0.030;
            }
        }
        benchmark::DoNotOptimize(analyzer->GetVolume());
    }
    analyzer->DetachAudioSource();
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_AnalyseOneMinute)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
