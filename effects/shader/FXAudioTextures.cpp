/*
 * Resamples the audio analyser's latest waveform and spectrum to 512 columns and uploads each to a
 * texture shared by its users. The first acquire makes a picture and its texture, later ones only
 * raise the user count, and the last release frees both. Both updates run through Refresh, which
 * fetches, fills the columns, copies them into the rows and uploads, in that order. The state sits
 * in two file-wide records without a lock, so calls must stay on one thread.
 */
#include "effects/shader/FXAudioTextures.h"

#include "control/audio/AudioAnalyzer.h"
#include "core/pixels/PixelBuffer.h"
#include "core/system/TimeService.h"
#include "gpu/textures/BitmapTexture2D.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Between calls picture and texture are both set or both null, and users is above 0 only while
// they are set.
struct SharedAudioTexture {
    explicit SharedAudioTexture(std::uint8_t restValue) : rest(restValue) {}

    std::uint8_t rest;  // what the picture shows before any audio
    PixelBuffer* picture = nullptr;
    GPU::BitmapTexture2D* texture = nullptr;
    int users = 0;
    bool refreshed = false;
    double refreshTime = 0.0;
    // Kept between frames, so a steady analysis allocates nothing.
    std::vector<std::uint8_t> data;
    AudioTextureColumns columns{};
};

SharedAudioTexture g_waveform(128);
SharedAudioTexture g_spectrum(0);

SharedAudioTexture& Shared(FXTexture::Kind kind)
{
    return kind == FXTexture::Spectrum ? g_spectrum : g_waveform;
}

// Clearing refreshed matters: a texture made again at the same program time would otherwise skip
// its first refresh and keep the rest value.
void Free(SharedAudioTexture& shared)
{
    delete shared.texture;
    shared.texture = nullptr;
    delete shared.picture;
    shared.picture = nullptr;
    shared.refreshed = false;
}

// The column's source index, in 64 bits: i (count - 1) / 512.
int ColumnSource(int column, int count)
{
    // With 1024 values column 1 reads index 1 and column 511 reads index 1021. The index cannot
    // reach count, and a single value fills all columns.
    return int(std::int64_t(column) * (count - 1) / kAudioTextureColumns);
}

void WriteRows(SharedAudioTexture& shared)
{
    for (std::int32_t row = 0; row < shared.picture->GetHeight(); ++row)
        std::memcpy(shared.picture->GetRow(row), shared.columns.data(), shared.columns.size());
}

template <class Fetch> int Refresh(SharedAudioTexture& shared, Fetch fetch)
{
    if (shared.users == 0)
        return 0;
    TimeService* time = TimeService::GetInstance();
    const double now = time ? time->GetTime() : 0.0;
    if (shared.refreshed && now == shared.refreshTime)
        return 0;
    AudioAnalyzer* analyzer = AudioAnalyzer::PeekInstance();
    // A failure leaves refreshed and refreshTime alone, so a later call at the same time tries
    // again.
    if (!shared.picture || !shared.texture || !analyzer || !fetch(*analyzer, shared))
        return -1;
    WriteRows(shared);
    shared.texture->Upload();
    shared.refreshed = true;
    shared.refreshTime = now;
    return 0;
}

} // namespace

bool ComputeWaveformColumns(const std::uint8_t* bytes, int byteCount, AudioTextureColumns& columns)
{
    const int count = byteCount / 2;
    if (!bytes || count < 1)
        return false;
    for (int i = 0; i < kAudioTextureColumns; ++i) {
        // The high byte of a little-endian sample, from signed to unsigned.
        const std::uint8_t high = bytes[2 * ColumnSource(i, count) + 1];
        // The cast wraps modulo 256: high byte 0x00 gives 128, 0x7F gives 255 and 0x80 gives 0.
        columns[std::size_t(i)] = std::uint8_t(high - 128);
    }
    return true;
}

bool ComputeSpectrumColumns(const std::uint8_t* values, int count, AudioTextureColumns& columns)
{
    if (!values || count < 1)
        return false;
    for (int i = 0; i < kAudioTextureColumns; ++i)
        columns[std::size_t(i)] = values[ColumnSource(i, count)];
    return true;
}

GPU::BitmapTexture2D* AcquireAudioTexture(FXTexture::Kind kind, GPU::Renderer* renderer)
{
    SharedAudioTexture& shared = Shared(kind);
    if (!shared.texture) {
        shared.picture = PixelBuffer::Create(kAudioTextureColumns, 2, PixelKindGray8, true);
        if (shared.picture) {
            shared.columns.fill(shared.rest);
            WriteRows(shared);
            shared.texture = GPU::CreateBitmapTexture2DWithFormat(renderer, shared.picture, GPU::kFormatAlpha8);
        }
        // A failed attempt frees the picture too and counts no user, so a caller that got null
        // must not release.
        if (!shared.texture) {
            Free(shared);
            return nullptr;
        }
    }
    ++shared.users;
    return shared.texture;
}

void ReleaseAudioTexture(FXTexture::Kind kind)
{
    SharedAudioTexture& shared = Shared(kind);
    // A release without a user is ignored, so the count never goes below 0.
    if (shared.users > 0 && --shared.users == 0)
        Free(shared);
}

int GetAudioTextureUsers(FXTexture::Kind kind)
{
    return Shared(kind).users;
}

int UpdateWaveformTexture()
{
    return Refresh(g_waveform, [](AudioAnalyzer& analyzer, SharedAudioTexture& shared) {
        int byteCount = 0, bitsPerSample = 0;
        // The byte count is capped at the buffer's size, so a larger reported count cannot lead
        // the column code past its end.
        return analyzer.GetWaveform(shared.data, byteCount, bitsPerSample) &&
               ComputeWaveformColumns(shared.data.data(), std::min(byteCount, int(shared.data.size())),
                                      shared.columns);
    });
}

int UpdateSpectrumTexture()
{
    return Refresh(g_spectrum, [](AudioAnalyzer& analyzer, SharedAudioTexture& shared) {
        int count = 0;
        return analyzer.GetSpectrum(shared.data, count) &&
               ComputeSpectrumColumns(shared.data.data(), std::min(count, int(shared.data.size())), shared.columns);
    });
}
