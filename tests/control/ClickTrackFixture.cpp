/*
 * Synthesizes a track of decaying bursts at a fixed tempo and records where each one starts.
 */
#include "ClickTrackFixture.h"

#include <cmath>
#include <numbers>

ClickTrack MakeClickTrack(double bpm, double seconds, double sampleRate)
{
    ClickTrack track;
    const auto total = static_cast<long>(sampleRate * seconds);
    track.samples.assign(total, 0);
    const double spacing = sampleRate * 60.0 / bpm;
    const long clickLength = static_cast<long>(sampleRate * 0.04);
    for (long k = 0; k * spacing < total; ++k) {
        // Rounded from k * spacing each time, so errors do not add up: at 128 bpm click 8 starts
        // at 165375, not at 8 * 20672 = 165376.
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
