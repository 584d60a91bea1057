// How generator modules read the audio: the waveform system holds the latest
// input samples and the spectrum system the latest spectrum with the nine
// before it, newest first. Every generator frame updates both from the audio
// analyser (the spectrum first), so two generators running in one frame move
// the spectrum history twice. Updated and read on the render thread without a
// lock, as the analyser hands out copies. Each system keeps its buffers, so a
// steady stream of the same size allocates nothing.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class GeneratorAudioSystem {
public:
    virtual ~GeneratorAudioSystem() = default;
    // The value at position x; 0 for a position outside the data, or not finite.
    virtual float GetValue(float x) const = 0;
    // Takes the analyser's latest data; nothing changes while it has none.
    virtual void Update() = 0;

protected:
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_incoming; // the analyser's copy, before it is checked
    std::int32_t m_count = 0;             // values of the latest update
    bool m_allocated = false;
};

// Samples of the latest buffer, signed 16-bit: GetValue(0) is the first,
// GetValue(1) the last, and a full-scale sample reads about ±2. A larger
// buffer grows the data; buffers of other sample sizes are ignored.
class GeneratorWaveformSystem : public GeneratorAudioSystem, public T_Singleton<GeneratorWaveformSystem> {
public:
    float GetValue(float x) const override;
    void Update() override;

private:
    friend class T_Singleton<GeneratorWaveformSystem>;
    GeneratorWaveformSystem() = default;
};

// Ten spectra of bytes 0..255 read as 0..1: x in [0, 1) runs across the
// newest from its first band to its last, [1, 2) across the one before, up
// to [9, 10) for the oldest; rows not filled yet read 0. A spectrum of a new
// band count restarts the history, zeroed.
class GeneratorSpectrumSystem : public GeneratorAudioSystem, public T_Singleton<GeneratorSpectrumSystem> {
public:
    static constexpr std::int32_t kRows = 10;

    float GetValue(float x) const override;
    void Update() override;

private:
    friend class T_Singleton<GeneratorSpectrumSystem>;
    GeneratorSpectrumSystem() = default;
};
