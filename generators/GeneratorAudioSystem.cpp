#include "generators/GeneratorAudioSystem.h"

#include "control/audio/AudioAnalyzer.h"

#include <cstring>

namespace {

// The index count × x truncated towards zero, as the value reading takes it,
// when it lies in [0, limit); -1 otherwise. Checked before any conversion,
// since turning a float beyond the integer range into an integer is undefined.
std::int64_t IndexAt(float scale, float x, std::int64_t limit)
{
    const float position = scale * x;
    if (!(position > -1.0f && position < float(limit)))
        return -1;
    const std::int64_t index = std::int64_t(position);
    return index < limit ? index : -1;
}

} // namespace

void GeneratorWaveformSystem::Update()
{
    int bytes = 0;
    int bitsPerSample = 0;
    if (!AudioAnalyzer::GetInstance()->GetWaveform(m_incoming, bytes, bitsPerSample))
        return;
    // The analyser only keeps 16-bit input; a sample size read while the
    // input changes format is not taken for the samples it came with.
    if (bitsPerSample != 16 || bytes < 2 || std::size_t(bytes) > m_incoming.size())
        return;
    // Only one row is ever read, so only one is kept.
    if (m_data.size() < std::size_t(bytes))
        m_data.resize(std::size_t(bytes));
    std::memcpy(m_data.data(), m_incoming.data(), std::size_t(bytes));
    m_count = bytes / 2;
    m_allocated = true;
}

float GeneratorWaveformSystem::GetValue(float x) const
{
    if (!m_allocated)
        return 0.0f;
    const std::int64_t i = IndexAt(float(m_count - 1), x, m_count);
    if (i < 0)
        return 0.0f;
    std::int16_t sample;
    std::memcpy(&sample, &m_data[std::size_t(i) * 2], sizeof sample);
    // 128 to the power of the bytes per sample, 16384 for 16-bit samples.
    return float(sample) / 16384.0f;
}

void GeneratorSpectrumSystem::Update()
{
    int count = 0;
    if (!AudioAnalyzer::GetInstance()->GetSpectrum(m_incoming, count))
        return;
    if (count < 1 || std::size_t(count) > m_incoming.size())
        return;
    const std::size_t row = std::size_t(count);
    if (!m_allocated || count != m_count) {
        m_data.assign(row * kRows, 0);
        m_allocated = true;
    }
    std::memmove(m_data.data() + row, m_data.data(), row * (kRows - 1));
    std::memcpy(m_data.data(), m_incoming.data(), row);
    m_count = count;
}

float GeneratorSpectrumSystem::GetValue(float x) const
{
    const std::int64_t p = IndexAt(float(m_count), x, std::int64_t(m_count) * kRows);
    if (p < 0)
        return 0.0f;
    return float(m_data[std::size_t(p)]) / 255.0f;
}
