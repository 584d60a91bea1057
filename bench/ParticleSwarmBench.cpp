// One step of the particle swarm for 256 and 1024 particles, 10 ms of time
// each (a full-screen frame). Counters:
//   "x_realtime": simulated seconds per second, the multiple of real time
//     at one step per 10 ms;
//   "vs_bare_pairs": the step's time over that of a bare loop through the
//     same ordered pairs with one division per axis, timed in the same run,
//     so that the cost around the force itself shows apart from the
//     machine's speed.
#include "core/Rand15.h"
#include "generators/modules/ParticleSwarm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr double kFrameSeconds = 0.01;

std::vector<ParticleMotion> MakeSwarm(std::size_t count)
{
    SeedRand15(11);
    std::vector<ParticleMotion> swarm;
    for (std::size_t i = 0; i < count; ++i)
        swarm.push_back(PlaceSwarmParticle(i, 0));
    return swarm;
}

// k / d on each axis for every ordered pair, summed.
float BarePairs(const std::vector<ParticleMotion>& swarm, float k)
{
    float sum = 0;
    const std::size_t n = swarm.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            for (int c = 0; c < 3; ++c)
                sum += k / (swarm[j].position[c] - swarm[i].position[c]);
        }
    return sum;
}

void BM_SwarmStep(benchmark::State& state)
{
    std::vector<ParticleMotion> swarm = MakeSwarm(std::size_t(state.range(0)));
    SwarmStep step;
    step.f = float(kFrameSeconds / 0.025);
    step.pulse = 0.5f;
    step.count = float(swarm.size());
    const auto stepStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        StepSwarm(swarm.data(), swarm.size(), step);
        benchmark::DoNotOptimize(swarm.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> stepTime = std::chrono::steady_clock::now() - stepStart;

    const float k = step.pulse / (step.count * 3);
    const auto bareStart = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        benchmark::DoNotOptimize(BarePairs(swarm, k));
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> bareTime = std::chrono::steady_clock::now() - bareStart;

    state.counters["x_realtime"] =
        benchmark::Counter(kFrameSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs_bare_pairs"] = bareTime.count() > 0 ? stepTime.count() / bareTime.count() : 0.0;
}

} // namespace

BENCHMARK(BM_SwarmStep)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
