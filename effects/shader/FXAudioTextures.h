// The two audio pictures that shader effects read, "input_waveform" and
// "input_spectrum": one texture per kind for the whole process, 512 by 2
// one-byte pixels (both rows alike) uploaded as 8-bit alpha, so shaders read
// them in ".a". Every FXTexture_Audio that has its GPU resources counts as
// a user; the first makes the texture, the last frees it.
//
// Contract: render thread only, like every other GPU object; no lock.
#pragma once

#include "effects/shader/FXTexture.h"

#include <array>
#include <cstdint>

namespace GPU {
class BitmapTexture2D;
class Renderer;
} // namespace GPU

constexpr int kAudioTextureColumns = 512;
using AudioTextureColumns = std::array<std::uint8_t, kAudioTextureColumns>;

// The waveform's columns from the analyser's 16-bit little-endian samples
// (byteCount bytes): column i shows sample i (count - 1) / 512 as its high
// byte shifted by 128, so silence is 128. False without a whole sample.
bool ComputeWaveformColumns(const std::uint8_t* bytes, int byteCount, AudioTextureColumns& columns);
// The spectrum's columns from count band values, picked as the waveform's
// are and not shifted. False without values.
bool ComputeSpectrumColumns(const std::uint8_t* values, int count, AudioTextureColumns& columns);

// One more user of the kind's texture (WaveForm or Spectrum), made on the
// first use: null when it cannot be made.
GPU::BitmapTexture2D* AcquireAudioTexture(FXTexture::Kind kind, GPU::Renderer* renderer);
// One user less; the last frees the texture and its picture.
void ReleaseAudioTexture(FXTexture::Kind kind);
int GetAudioTextureUsers(FXTexture::Kind kind);

// Once per frame before the passes: the latest analysis into the shared
// textures. 0 when refreshed or nothing to do (no user, or already done at
// this program time); -1 without audio, the textures then keep their last
// pictures.
int UpdateWaveformTexture();
int UpdateSpectrumTexture();
