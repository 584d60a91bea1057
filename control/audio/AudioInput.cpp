/*
 * Subtracts a slowly following average from each sample and applies the gain, storing the average
 * once the buffer is done.
 */
#include "control/audio/AudioInput.h"

void AudioInput::FilterSamples(std::int16_t* samples, std::size_t count)
{
    float average = m_average;
    const float gain = GetGain();
    for (std::size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        average = 0.9999f * average + 0.0001f * s;
        float out = (s - average) * gain;
        // Limited before the cast, because converting an out-of-range float to an integer is
        // undefined.
        if (out > 32767.0f)
            out = 32767.0f;
        else if (out < -32767.0f)
            out = -32767.0f;
        samples[i] = static_cast<std::int16_t>(out); // truncated toward zero
    }
    m_average = average;
}
