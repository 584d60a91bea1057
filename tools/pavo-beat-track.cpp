// pavo-beat-track FILE.wav: runs the beat tracker over a 16-bit PCM WAV file,
// as the audio input would feed it (512-sample mono buffers, several channels
// mixed down), and prints the tempo once a second and every accepted beat.
//
// Output lines: "tempo SECONDS BPM" and "beat SECONDS BPM", times measured from
// the start of the file.
#include "control/BeatTracker.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSamplesPerBuffer = 512;

struct WavInfo {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataBytes = 0; // as far as the file really holds them
};

std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads the RIFF header and the chunks up to "data", leaving the stream at the
// first sample. On failure error says why.
bool ReadHeader(std::ifstream& in, std::uint64_t fileSize, WavInfo& info, std::string& error)
{
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
            error = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
            return false;
        }
        const std::uint32_t size = Le32(chunk + 4);
        const std::uint64_t at = static_cast<std::uint64_t>(in.tellg());
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < sizeof fmt || !in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) {
                error = "truncated \"fmt \" chunk";
                return false;
            }
            const std::uint16_t tag = Le16(fmt);
            // 1 is PCM; 0xFFFE (extensible) is accepted for its PCM form,
            // which the bit depth check below narrows to 16-bit integers.
            if (tag != 1 && tag != 0xFFFE) {
                error = "not PCM (format tag " + std::to_string(tag) + ")";
                return false;
            }
            info.channels = Le16(fmt + 2);
            info.sampleRate = Le32(fmt + 4);
            info.bitsPerSample = Le16(fmt + 14);
            if (info.bitsPerSample != 16) {
                error = std::to_string(info.bitsPerSample) + "-bit samples (only 16-bit PCM is read)";
                return false;
            }
            if (info.channels == 0 || info.sampleRate == 0) {
                error = "no channels or no sample rate";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "\"data\" before \"fmt \"";
                return false;
            }
            // A file cut short (or a streaming writer's placeholder size) is
            // read as far as it goes.
            info.dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, fileSize - at));
            return true;
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = at + size + (size & 1);
        if (next > fileSize) {
            error = "truncated chunk";
            return false;
        }
        in.seekg(static_cast<std::streamoff>(next));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.wav\n", argc > 0 ? argv[0] : "pavo-beat-track");
        return 2;
    }
    const char* path = argv[1];
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return 1;
    }
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    WavInfo info;
    std::string error;
    if (!ReadHeader(in, fileSize, info, error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }

    BeatTracker tracker;
    if (!tracker.Setup(info.sampleRate, kSamplesPerBuffer)) {
        std::fprintf(stderr, "%s: sample rate %" PRIu32 " Hz is too low to track\n", path, info.sampleRate);
        return 1;
    }
    BeatTracker::MarkRunStart();

    const std::size_t frameBytes = 2u * info.channels;
    const std::uint64_t frames = info.dataBytes / frameBytes;
    std::printf("# %s: %" PRIu32 " Hz, %u channel(s), %.3f s\n", path, info.sampleRate,
                static_cast<unsigned>(info.channels), static_cast<double>(frames) / info.sampleRate);

    std::vector<unsigned char> raw(kSamplesPerBuffer * frameBytes);
    std::vector<std::int16_t> mono(kSamplesPerBuffer);
    const double bufferMs = kSamplesPerBuffer * 1000.0 / info.sampleRate;
    float tempo = 120.0f; // what the detection reports until its first beat
    double nextReport = 0.0;
    for (std::uint64_t b = 0; (b + 1) * kSamplesPerBuffer <= frames; ++b) {
        if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) {
            std::fprintf(stderr, "%s: read error\n", path);
            return 1;
        }
        for (int i = 0; i < kSamplesPerBuffer; ++i) {
            int sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += static_cast<std::int16_t>(Le16(&raw[i * frameBytes + 2 * c]));
            mono[i] = static_cast<std::int16_t>(sum / info.channels);
        }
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
    return 0;
}
