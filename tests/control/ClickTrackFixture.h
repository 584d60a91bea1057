// Generated test audio for the beat tracking tests: click tracks (a decaying
// 80 Hz burst at every beat) as 16-bit mono samples.
#pragma once

#include <cstdint>
#include <vector>

struct ClickTrack {
    std::vector<std::int16_t> samples;
    std::vector<double> clickTimesMs; // start of each click, from the first sample
};

ClickTrack MakeClickTrack(double bpm, double seconds, double sampleRate = 44100.0);
