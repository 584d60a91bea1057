#include "platform/audio/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform_audio {

namespace {

// Files above this are refused rather than read whole into memory.
constexpr long kMaxWavBytes = 512L * 1024 * 1024;
constexpr int kMaxChannels = 64;
constexpr int kLowestRate = 1000, kHighestRate = 384000;

// The bytes in memory as libsndfile's file.
struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t at = 0;

    static sf_count_t Length(void* file) { return static_cast<MemoryFile*>(file)->size; }
    static sf_count_t Seek(sf_count_t offset, int whence, void* file)
    {
        auto* f = static_cast<MemoryFile*>(file);
        const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : f->size + offset;
        if (to < 0 || to > f->size)
            return -1;
        f->at = to;
        return to;
    }
    static sf_count_t Read(void* into, sf_count_t count, void* file)
    {
        auto* f = static_cast<MemoryFile*>(file);
        const sf_count_t taken = std::min(count, f->size - f->at);
        std::memcpy(into, f->data + f->at, std::size_t(taken));
        f->at += taken;
        return taken;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* file) { return static_cast<MemoryFile*>(file)->at; }
};

// libsndfile's refusal of a file, in the reader's own words.
std::string RefusalOf(const char* libraryError)
{
    static const struct {
        const char* said;
        const char* reason;
    } kReasons[] = {
        {"'fmt '", "damaged format chunk"},
        {"'data'", "no data chunk"},
        {"unimplemented format", "not PCM"},
        {"Too many channels", "implausible channel count or sample rate"},
        {"SF_INFO struct incomplete", "implausible channel count or sample rate"},
    };
    const std::string said = libraryError ? libraryError : "";
    for (const auto& r : kReasons)
        if (said.find(r.said) != std::string::npos)
            return r.reason;
    return "damaged file (" + said + ")";
}

} // namespace

bool ParseWav(const unsigned char* data, std::size_t size, WavSamples& out, std::string& error)
{
    // libsndfile reads other kinds of sound files too; only WAV is taken.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    MemoryFile file{data, sf_count_t(size)};
    SF_VIRTUAL_IO io{MemoryFile::Length, MemoryFile::Seek, MemoryFile::Read, MemoryFile::Write, MemoryFile::Tell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound) {
        error = RefusalOf(sf_strerror(nullptr));
        return false;
    }
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    if (encoding == SF_FORMAT_PCM_24 || encoding == SF_FORMAT_PCM_32)
        error = "only 8- and 16-bit samples are played";
    else if (encoding != SF_FORMAT_PCM_16 && encoding != SF_FORMAT_PCM_U8)
        error = "not PCM";
    else if (info.channels > kMaxChannels || info.samplerate < kLowestRate || info.samplerate > kHighestRate)
        error = "implausible channel count or sample rate";
    else if (info.frames <= 0)
        error = "no samples";
    else
        error.clear();
    if (!error.empty()) {
        sf_close(sound);
        return false;
    }
    // Frames of every channel, averaged into one; a cut file gives what it has.
    const std::size_t channels = std::size_t(info.channels);
    std::vector<float> frames(std::size_t(info.frames) * channels);
    sf_count_t read = 0;
    while (read < info.frames) {
        const sf_count_t got = sf_readf_float(sound, frames.data() + std::size_t(read) * channels, info.frames - read);
        if (got <= 0)
            break;
        read += got;
    }
    sf_close(sound);
    if (read == 0) {
        error = "no samples";
        return false;
    }
    out.sampleRate = unsigned(info.samplerate);
    out.mono.assign(std::size_t(read), 0.0f);
    for (std::size_t f = 0; f < out.mono.size(); ++f) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += frames[f * channels + c];
        out.mono[f] = sum / float(channels);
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
