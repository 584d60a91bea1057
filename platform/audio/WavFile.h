// Reads a PCM WAV file (8 or 16 bits, up to 64 channels, 1000 to 384000
// samples a second) as mono samples in [-1, 1], through libsndfile. Damaged
// or unsupported files give false and a reason; a file cut short gives the
// samples it holds.
#pragma once

#include <string>
#include <vector>

namespace platform_audio {

struct WavSamples {
    unsigned sampleRate = 0;
    std::vector<float> mono;
};

// `unreadable`, when given, tells a file that could not be opened or read
// (true) from one whose contents were refused (false).
bool ReadWavFile(const std::string& path, WavSamples& out, std::string& error, bool* unreadable = nullptr);
// The same from bytes already in memory.
bool ParseWav(const unsigned char* data, std::size_t size, WavSamples& out, std::string& error);

} // namespace platform_audio
