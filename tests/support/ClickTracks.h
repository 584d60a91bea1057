// Generated test audio for beat tracking, as 16-bit mono samples:
//
// - MakeClickTrack: a decaying 80 Hz burst on every beat;
// - MakeDrumTrack: a kick on every beat and a hi-hat between, with swing,
//   pink noise under it, a change of tempo and silence at the end on request;
// - MakeBandTrack: a band in four-four time: kick on 1 and 3, snare on 2
//   and 4, hi-hats on the eighths, a plucked bass line, a pad and noise.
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

// Pink noise: white noise through three first-order low-passes of staggered
// corners.
inline std::vector<double> PinkNoise(size_t count, std::uint32_t seed)
{
    Noise white{seed};
    std::vector<double> pink(count);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (double& p : pink) {
        const double w = white.Next();
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        p = b0 + b1 + b2 + w * 0.1848;
    }
    return pink;
}

inline double Rms(const double* values, size_t count)
{
    double power = 0.0;
    for (size_t i = 0; i < count; ++i)
        power += values[i] * values[i];
    return std::sqrt(power / static_cast<double>(std::max<size_t>(count, 1)));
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
        const auto last = std::min(mix.size(), static_cast<size_t>(end * rate));
        const std::vector<double> pink = PinkNoise(mix.size(), 12345);
        const double scale = Rms(mix.data(), last) * std::pow(10.0, -recipe.noiseDbUnder / 20.0) /
                             Rms(pink.data(), pink.size());
        for (size_t i = 0; i < last; ++i)
            mix[i] += scale * pink[i];
    }
    track.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        track.samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(mix[i]), -32768L, 32767L));
    return track;
}

namespace DrumTrackDetail {

// A snare: a 185 Hz body under a burst of noise, about 100 ms.
inline std::vector<double> Snare(double rate)
{
    std::vector<double> snare(static_cast<size_t>(rate * 0.2));
    Noise noise{4242};
    for (size_t i = 0; i < snare.size(); ++i) {
        const double t = i / rate;
        snare[i] = 3000.0 * std::sin(2.0 * std::numbers::pi * 185.0 * t) * std::exp(-t / 0.05) +
                   7000.0 * noise.Next() * std::exp(-t / 0.04);
    }
    return snare;
}

// A plucked bass note of the given pitch lasting the given seconds, with a
// few harmonics and a short fade at its end so that it does not click.
inline std::vector<double> Bass(double rate, double hz, double seconds)
{
    std::vector<double> note(static_cast<size_t>(rate * seconds));
    const double fade = std::min(0.01, seconds / 4.0);
    for (size_t i = 0; i < note.size(); ++i) {
        const double t = i / rate;
        const double w = 2.0 * std::numbers::pi * hz * t;
        const double tail = std::min(1.0, (seconds - t) / fade);
        note[i] = 7000.0 * (std::sin(w) + 0.5 * std::sin(2.0 * w) + 0.25 * std::sin(3.0 * w)) *
                  (0.35 + 0.65 * std::exp(-t / 0.15)) * std::min(1.0, t / 0.004) * tail;
    }
    return note;
}

} // namespace DrumTrackDetail

struct BandRecipe {
    double bpm = 120.0;
    double seconds = 30.0;
    double sampleRate = 44100.0;
};

// Every beat (kick or snare) is in clickTimesMs. The bass plays eighths,
// two bars of A, F, C and G round; the pad holds A minor and swells over
// each bar; pink noise lies 25 dB under the drums.
inline ClickTrack MakeBandTrack(const BandRecipe& recipe)
{
    using namespace DrumTrackDetail;
    const double rate = recipe.sampleRate;
    const auto total = static_cast<size_t>(rate * recipe.seconds);
    std::vector<double> mix(total, 0.0);
    const std::vector<double> kick = Kick(rate), snare = Snare(rate), hat = Hat(rate);
    const double beatSeconds = 60.0 / recipe.bpm;
    // The bass's roots, one a bar, and the pattern of eighths within it
    // (0 rests, else the octave: 1 the root, 2 an octave up).
    const double roots[] = {55.0, 43.65, 65.41, 49.0};
    const int pattern[8] = {1, 0, 1, 2, 0, 1, 1, 2};
    ClickTrack track;
    for (long beat = 0; beat * beatSeconds < recipe.seconds; ++beat) {
        const double at = beat * beatSeconds;
        track.clickTimesMs.push_back(at * 1000.0);
        Add(mix, beat % 2 == 0 ? kick : snare, at, rate);
        for (int half = 0; half < 2; ++half) {
            const double eighth = at + half * beatSeconds / 2.0;
            Add(mix, hat, eighth, rate);
            const int step = static_cast<int>(beat % 4) * 2 + half;
            if (pattern[step] != 0)
                Add(mix, Bass(rate, roots[(beat / 4) % 4] * pattern[step], beatSeconds / 2.0), eighth, rate);
        }
    }
    // The pad: A, C and E above the bass, each bar swelling in and out.
    const double barSeconds = 4.0 * beatSeconds;
    for (size_t i = 0; i < total; ++i) {
        const double t = i / rate;
        const double swell = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * std::fmod(t, barSeconds) / barSeconds);
        double pad = 0.0;
        for (double hz : {220.0, 261.63, 329.63})
            pad += std::sin(2.0 * std::numbers::pi * hz * t);
        mix[i] += 1500.0 * swell * pad;
    }
    const std::vector<double> pink = PinkNoise(total, 99);
    const double scale = Rms(mix.data(), total) * std::pow(10.0, -25.0 / 20.0) / Rms(pink.data(), total);
    track.samples.resize(total);
    for (size_t i = 0; i < total; ++i)
        track.samples[i] =
            static_cast<std::int16_t>(std::clamp(std::lround(0.8 * (mix[i] + scale * pink[i])), -32768L, 32767L));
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
