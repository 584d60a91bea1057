// Generated test audio for beat tracking, as 16-bit mono samples:
//
// - MakeClickTrack: a decaying 80 Hz burst on every beat;
// - MakeDrumTrack: a kick on every beat and a hi-hat between, with swing,
//   pink noise under it, a change of tempo and silence at the end on request.
//
// Both are deterministic (the noise comes from a fixed seed) and made in
// memory; WavBytes wraps samples as a 16-bit mono PCM WAV file for the tools.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

struct ClickTrack {
    std::vector<std::int16_t> samples;
    std::vector<double> clickTimesMs; // start of each click (each beat), from the first sample
};

inline ClickTrack MakeClickTrack(double bpm, double seconds, double sampleRate = 44100.0)
{
    ClickTrack track;
    const auto total = static_cast<long>(sampleRate * seconds);
    track.samples.assign(total, 0);
    const double spacing = sampleRate * 60.0 / bpm;
    const long clickLength = static_cast<long>(sampleRate * 0.04);
    for (long k = 0; k * spacing < total; ++k) {
        const long start = std::lround(k * spacing);
        track.clickTimesMs.push_back(start * 1000.0 / sampleRate);
        for (long i = 0; i < clickLength && start + i < total; ++i) {
            const double t = i / sampleRate;
            track.samples[start + i] = static_cast<std::int16_t>(
                12000.0 * std::sin(2.0 * std::numbers::pi * 80.0 * t) * std::exp(-t / 0.0034));
        }
    }
    return track;
}

struct DrumRecipe {
    double bpm = 120.0;
    double seconds = 30.0;
    // Where the hi-hat falls within each beat (0.5: the off-beat, 2/3: swung);
    // 0 for a kick alone.
    double hatAt = 0.5;
    // Pink noise this many dB under the drums' level (RMS); 0 for none.
    double noiseDbUnder = 0.0;
    // From changeAt seconds on (0: never) the beat goes at bpmAfter, its first
    // kick at changeAt.
    double changeAt = 0.0;
    double bpmAfter = 0.0;
    // The drums stop at this many seconds (0: they play to the end) and
    // silence follows.
    double stopAt = 0.0;
    double sampleRate = 44100.0;
};

namespace DrumTrackDetail {

// A kick: a sine falling from 110 to 45 Hz, fading over about 60 ms.
inline std::vector<double> Kick(double rate)
{
    std::vector<double> kick(static_cast<size_t>(rate * 0.25));
    double phase = 0.0;
    for (size_t i = 0; i < kick.size(); ++i) {
        const double t = i / rate;
        phase += 2.0 * std::numbers::pi * (45.0 + 65.0 * std::exp(-t / 0.03)) / rate;
        kick[i] = 20000.0 * std::sin(phase) * std::exp(-t / 0.06);
    }
    return kick;
}

// Numbers from a fixed seed, uniform in [-1, 1).
struct Noise {
    std::uint32_t state = 12345;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// A hi-hat: 40 ms of high-passed noise.
inline std::vector<double> Hat(double rate)
{
    std::vector<double> hat(static_cast<size_t>(rate * 0.04));
    Noise noise{777};
    double previous = 0.0;
    for (size_t i = 0; i < hat.size(); ++i) {
        const double n = noise.Next();
        hat[i] = 6000.0 * (n - previous) * std::exp(-(i / rate) / 0.012);
        previous = n;
    }
    return hat;
}

inline void Add(std::vector<double>& mix, const std::vector<double>& sound, double atSeconds, double rate)
{
    const long start = std::lround(atSeconds * rate);
    for (size_t i = 0; i < sound.size() && start + static_cast<long>(i) < static_cast<long>(mix.size()); ++i)
        mix[start + i] += sound[i];
}

} // namespace DrumTrackDetail

// The kicks' times are the beats (clickTimesMs).
inline ClickTrack MakeDrumTrack(const DrumRecipe& recipe)
{
    using namespace DrumTrackDetail;
    const double rate = recipe.sampleRate;
    std::vector<double> mix(static_cast<size_t>(rate * recipe.seconds), 0.0);
    const std::vector<double> kick = Kick(rate), hat = Hat(rate);
    const double end = recipe.stopAt > 0.0 ? recipe.stopAt : recipe.seconds;
    ClickTrack track;
    const bool changes = recipe.changeAt > 0.0;
    for (double beat = 0.0; beat < end;) {
        const bool after = changes && beat >= recipe.changeAt - 1e-9;
        const double period = 60.0 / (after ? recipe.bpmAfter : recipe.bpm);
        track.clickTimesMs.push_back(beat * 1000.0);
        Add(mix, kick, beat, rate);
        if (recipe.hatAt > 0.0 && beat + recipe.hatAt * period < end)
            Add(mix, hat, beat + recipe.hatAt * period, rate);
        // The beat before the change ends where the new tempo starts.
        beat = !after && changes ? std::min(beat + period, recipe.changeAt) : beat + period;
    }
    if (recipe.noiseDbUnder > 0.0) {
        // Pink noise: white noise through three first-order low-passes of
        // staggered corners, scaled to the drums' RMS level less the margin.
        const auto last = std::min(mix.size(), static_cast<size_t>(end * rate));
        double power = 0.0;
        for (size_t i = 0; i < last; ++i)
            power += mix[i] * mix[i];
        const double drums = std::sqrt(power / std::max<size_t>(last, 1));
        Noise white;
        std::vector<double> pink(mix.size());
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, pinkPower = 0.0;
        for (double& p : pink) {
            const double w = white.Next();
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            p = b0 + b1 + b2 + w * 0.1848;
            pinkPower += p * p;
        }
        const double scale = drums * std::pow(10.0, -recipe.noiseDbUnder / 20.0) /
                             std::sqrt(pinkPower / std::max<size_t>(pink.size(), 1));
        for (size_t i = 0; i < last; ++i)
            mix[i] += scale * pink[i];
    }
    track.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        track.samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(mix[i]), -32768L, 32767L));
    return track;
}

// A 16-bit mono PCM WAV file holding samples.
inline std::vector<unsigned char> WavBytes(const std::vector<std::int16_t>& samples, std::uint32_t rate)
{
    std::vector<unsigned char> b;
    const auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);          // PCM
    put(1, 2);          // mono
    put(rate, 4);
    put(rate * 2, 4);   // bytes per second
    put(2, 2);          // bytes per frame
    put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    for (std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    return b;
}
