// pavo-beat-track FILE.wav: runs the beat tracker over a PCM WAV file, as
// the audio input would feed it (512-sample mono buffers, several channels
// mixed down), and prints the tempo once a second and every accepted beat.
// The file is read as the capture's WAV loader reads it, with its limits.
//
// Output lines: "tempo SECONDS BPM" and "beat SECONDS BPM", times measured from
// the start of the file.
#include "control/beat/BeatTracker.h"
#include "platform/audio/WavFile.h"
#include "tools/ToolArguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSamplesPerBuffer = 512;

const char kUsage[] =
    "usage: pavo-beat-track FILE.wav\n"
    "Runs the beat tracker over an 8- or 16-bit PCM WAV file and prints\n"
    "\"tempo SECONDS BPM\" once a second and \"beat SECONDS BPM\" for every beat.\n"
    "Exit status: 0 on success, 1 when reading or writing fails, 2 for bad\n"
    "arguments or a file that is no playable WAV file.\n";

std::int16_t ToSample(float value)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-beat-track", kUsage);
    if (!arguments.Parse(argc, argv, 1, 1))
        return arguments.Status();
    const std::string& path = arguments.Operands()[0];

    // The loader reads regular files; say plainly what anything else is.
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return arguments.Fail(kExitBadInput, path + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        return arguments.Fail(kExitBadInput, path + ": is a folder, not a WAV file");
    if (!S_ISREG(status.st_mode))
        return arguments.Fail(kExitBadInput, path + ": is not a regular file (a pipe or a device); give a WAV file");
    platform_audio::WavSamples samples;
    std::string error;
    bool unreadable = false;
    if (!platform_audio::ReadWavFile(path, samples, error, &unreadable))
        return arguments.Fail(unreadable ? kExitFailure : kExitBadInput, path + ": " + error);

    BeatTracker tracker;
    if (!tracker.Setup(samples.sampleRate, kSamplesPerBuffer))
        return arguments.Fail(kExitBadInput, path + ": the sample rate of " + std::to_string(samples.sampleRate) +
                                                 " Hz is too low to track");
    BeatTracker::MarkRunStart();

    const std::size_t frames = samples.mono.size();
    std::printf("# %s: %u Hz, %.3f s\n", path.c_str(), samples.sampleRate,
                static_cast<double>(frames) / samples.sampleRate);
    std::vector<std::int16_t> mono(kSamplesPerBuffer);
    const double bufferMs = kSamplesPerBuffer * 1000.0 / samples.sampleRate;
    float tempo = 120.0f; // what the detection reports until its first beat
    double nextReport = 0.0;
    for (std::size_t b = 0; (b + 1) * kSamplesPerBuffer <= frames; ++b) {
        for (int i = 0; i < kSamplesPerBuffer; ++i)
            mono[i] = ToSample(samples.mono[b * kSamplesPerBuffer + i]);
        const double timeMs = b * bufferMs;
        const std::int32_t result = tracker.Process(mono.data(), mono.data(), timeMs);
        if (result != 0) {
            tempo = BeatTracker::ResultTempo(result);
            std::printf("beat %.3f %.2f\n", timeMs / 1000.0, tempo);
        }
        if (timeMs >= nextReport) {
            std::printf("tempo %.3f %.2f\n", timeMs / 1000.0, tempo);
            nextReport += 1000.0;
        }
    }
    return arguments.FinishOutput();
}
