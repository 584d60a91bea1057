#include "platform/audio/WavFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform_audio {

namespace {

// Files above this are refused rather than read whole into memory.
constexpr long kMaxWavBytes = 512L * 1024 * 1024;

std::uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

} // namespace

bool ParseWav(const unsigned char* data, std::size_t size, WavSamples& out, std::string& error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    unsigned channels = 0, rate = 0, bits = 0;
    bool format = false;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = data + pos;
        const std::uint32_t length = Le32(chunk + 4);
        const std::size_t available = size - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > available) {
                error = "damaged format chunk";
                return false;
            }
            format = true;
            unsigned tag = Le16(chunk + 8);
            channels = Le16(chunk + 10);
            rate = Le32(chunk + 12);
            bits = Le16(chunk + 22);
            // The extensible form names its real format in the first two bytes of the sub-format.
            if (tag == 0xFFFE && length >= 40)
                tag = Le16(chunk + 32);
            if (tag != 1) {
                error = "not PCM";
                return false;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = length > available ? available : length; // a cut file plays what it has
        }
        if (length > available)
            break;
        pos += 8 + length + (length & 1);
    }
    if (!format) {
        error = "no format chunk";
        return false;
    }
    if (channels == 0 || rate == 0) {
        error = channels == 0 ? "the format chunk names 0 channels" : "the format chunk names a sample rate of 0";
        return false;
    }
    if (bits != 8 && bits != 16) {
        error = "only 8- and 16-bit samples are played";
        return false;
    }
    if (channels > 64) {
        error = "implausible channel count: " + std::to_string(channels);
        return false;
    }
    if (rate < 1000 || rate > 384000) {
        error = "implausible sample rate: " + std::to_string(rate) + " Hz";
        return false;
    }
    if (!samples) {
        error = "no data chunk";
        return false;
    }
    const std::size_t frameBytes = channels * bits / 8;
    const std::size_t frames = sampleBytes / frameBytes;
    if (frames == 0) {
        error = "no samples";
        return false;
    }
    out.sampleRate = rate;
    out.mono.assign(frames, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        const unsigned char* p = samples + f * frameBytes;
        float sum = 0;
        for (unsigned c = 0; c < channels; ++c)
            sum += bits == 16 ? std::int16_t(Le16(p + 2 * c)) / 32768.0f : (int(p[c]) - 128) / 128.0f;
        out.mono[f] = sum / channels;
    }
    return true;
}

bool ReadWavFile(const std::string& path, WavSamples& out, std::string& error, bool* unreadable)
{
    bool readError = false, tooLarge = false;
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open the file";
        readError = true;
    } else {
        const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
        if (size < 0) {
            error = "cannot read the file";
            readError = true;
        } else if (size > kMaxWavBytes) {
            error = "the file is too large";
            tooLarge = true;
        } else {
            bytes.resize(std::size_t(size));
            readError = std::fseek(file, 0, SEEK_SET) != 0 || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size();
            if (readError)
                error = "cannot read the file";
        }
        std::fclose(file);
    }
    if (unreadable)
        *unreadable = readError;
    return !readError && !tooLarge && ParseWav(bytes.data(), bytes.size(), out, error);
}

} // namespace platform_audio
