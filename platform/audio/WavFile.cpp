#include "platform/audio/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform_audio {

namespace {

// Files above this are refused rather than read whole into memory.
constexpr long kMaxWavBytes = 512L * 1024 * 1024;
constexpr unsigned kMaxChannels = 64;
constexpr unsigned kLowestRate = 1000, kHighestRate = 384000;

std::uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void PutLe32(std::vector<unsigned char>& bytes, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(v >> shift));
}

// What libsndfile is given to decode: a WAV file of the format chunk and
// the data chunk alone, its header made here and its samples those of the
// bytes read, not copied.
struct CompactWav {
    std::vector<unsigned char> header;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;
    sf_count_t at = 0;

    sf_count_t Size() const { return sf_count_t(header.size() + sampleBytes); }
    static sf_count_t Length(void* file) { return static_cast<CompactWav*>(file)->Size(); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* file)
    {
        auto* f = static_cast<CompactWav*>(file);
        const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : f->Size() + offset;
        if (to < 0 || to > f->Size())
            return -1;
        f->at = to;
        return to;
    }
    static sf_count_t Read(void* into, sf_count_t count, void* file)
    {
        auto* f = static_cast<CompactWav*>(file);
        auto* out = static_cast<unsigned char*>(into);
        sf_count_t done = 0;
        while (done < count && f->at < f->Size()) {
            const bool inHeader = f->at < sf_count_t(f->header.size());
            const unsigned char* from = inHeader ? f->header.data() + f->at : f->samples + (f->at - f->header.size());
            const sf_count_t left = inHeader ? sf_count_t(f->header.size()) - f->at : f->Size() - f->at;
            const sf_count_t taken = std::min(count - done, left);
            std::memcpy(out + done, from, std::size_t(taken));
            done += taken;
            f->at += taken;
        }
        return done;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* file) { return static_cast<CompactWav*>(file)->at; }
};

// The two chunks a WAV file is played from.
struct WavChunks {
    const unsigned char* format = nullptr;
    std::uint32_t formatLength = 0;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;  // those the file holds of the data chunk
};

// Finds the format and the data chunk. The chunks are walked here rather
// than by libsndfile, which gives up after a few thousand chunks before the
// data; any number may come first.
bool WalkChunks(const unsigned char* data, std::size_t size, WavChunks& chunks, std::string& error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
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
            chunks.format = chunk + 8;
            chunks.formatLength = length;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            chunks.samples = chunk + 8;
            chunks.sampleBytes = length > available ? available : length; // a cut file plays what it has
        }
        if (length > available)
            break;
        pos += 8 + length + (length & 1);
    }
    if (!chunks.format)
        error = "no format chunk";
    else if (!chunks.samples)
        error = "no data chunk";
    return chunks.format && chunks.samples;
}

// The channel count and the rate as the format chunk gives them: libsndfile
// refuses a rate of 0 or one past its range with an internal error that
// names neither, and takes counts and rates far from any that is played.
bool CheckFormatChunk(const WavChunks& chunks, std::string& error)
{
    const unsigned channels = Le16(chunks.format + 2);
    const unsigned rate = Le32(chunks.format + 4);
    if (channels == 0)
        error = "the format chunk names 0 channels";
    else if (rate == 0)
        error = "the format chunk names a sample rate of 0";
    else if (channels > kMaxChannels)
        error = "implausible channel count: " + std::to_string(channels);
    else if (rate < kLowestRate || rate > kHighestRate)
        error = "implausible sample rate: " + std::to_string(rate) + " Hz";
    else
        return true;
    return false;
}

// A WAV file of the two chunks alone, for libsndfile to read.
void Compact(const WavChunks& chunks, CompactWav& file)
{
    const std::uint32_t evenFormat = chunks.formatLength + (chunks.formatLength & 1);
    file.samples = chunks.samples;
    file.sampleBytes = chunks.sampleBytes;
    file.header = {'R', 'I', 'F', 'F'};
    PutLe32(file.header, std::uint32_t(4 + 8 + evenFormat + 8 + file.sampleBytes));
    file.header.insert(file.header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe32(file.header, chunks.formatLength);
    file.header.insert(file.header.end(), chunks.format, chunks.format + chunks.formatLength);
    file.header.resize(file.header.size() + (evenFormat - chunks.formatLength), 0);
    file.header.insert(file.header.end(), {'d', 'a', 't', 'a'});
    PutLe32(file.header, std::uint32_t(file.sampleBytes));
}

// libsndfile's reading of the encoding, the channels, the rate and the
// number of frames; every channel's samples averaged into one.
bool Decode(CompactWav& file, WavSamples& out, std::string& error)
{
    SF_VIRTUAL_IO io{CompactWav::Length, CompactWav::Seek, CompactWav::Read, CompactWav::Write, CompactWav::Tell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound) {
        // The chunks are sound: what libsndfile refuses is their encoding.
        error = "not PCM";
        return false;
    }
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    if (encoding == SF_FORMAT_PCM_24 || encoding == SF_FORMAT_PCM_32)
        error = "only 8- and 16-bit samples are played";
    else if (encoding != SF_FORMAT_PCM_16 && encoding != SF_FORMAT_PCM_U8)
        error = "not PCM";
    else if (info.frames <= 0)
        error = "no samples";
    else
        error.clear();
    const std::size_t stride = std::size_t(std::max(info.channels, 1));
    std::vector<float> frames(error.empty() ? std::size_t(info.frames) * stride : 0);
    sf_count_t read = 0;
    while (error.empty() && read < info.frames) {
        const sf_count_t got = sf_readf_float(sound, frames.data() + std::size_t(read) * stride, info.frames - read);
        if (got <= 0)
            break;
        read += got;
    }
    sf_close(sound);
    if (error.empty() && read == 0)
        error = "no samples";
    if (!error.empty())
        return false;
    out.sampleRate = unsigned(info.samplerate);
    out.mono.assign(std::size_t(read), 0.0f);
    for (std::size_t f = 0; f < out.mono.size(); ++f) {
        float sum = 0;
        for (std::size_t c = 0; c < stride; ++c)
            sum += frames[f * stride + c];
        out.mono[f] = sum / float(stride);
    }
    return true;
}

} // namespace

bool ParseWav(const unsigned char* data, std::size_t size, WavSamples& out, std::string& error)
{
    WavChunks chunks;
    if (!WalkChunks(data, size, chunks, error) || !CheckFormatChunk(chunks, error))
        return false;
    CompactWav file;
    Compact(chunks, file);
    return Decode(file, out, error);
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
