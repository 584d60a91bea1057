// An audio input device. Every captured 16-bit buffer is cleaned of its DC
// offset before observers see it: a one-pole low-pass (time constant 10 000
// samples, about 0.23 s at 44.1 kHz) follows the offset, and each sample
// becomes (sample - average) x gain, clamped to +-32767.
#pragma once

#include "control/AudioSource.h"

#include <cstddef>
#include <cstdint>

class AudioInput : public AudioSource {
public:
    // Filters count samples in place, carrying the average from call to call.
    // Audio thread.
    void FilterSamples(std::int16_t* samples, std::size_t count);

    float GetAverage() const { return m_average; }
    void SetAverage(float average) { m_average = average; }

private:
    float m_average = 0.0f;
};
