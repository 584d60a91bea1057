/*
 * Turns the samples of one band into onset steps for a bank of resonators. Setup fixes the
 * decimation first, because the period range and the resonators are computed from the resulting
 * envelope rate. Process carries its partial block over from call to call, so callers may pass
 * buffers of any length.
 */
#include "control/AudioChannel.h"

#include <cmath>

namespace {

// The envelope block rate aimed at: 44 100 / 512 Hz.
constexpr double kEnvelopeRate = 86.1328125;
constexpr double kEnvelopeCutoff = 10.0;
constexpr double kSlowestBpm = 40.0;
constexpr double kFastestBpm = 160.0;

} // namespace

AudioChannel::AudioChannel() = default;
AudioChannel::~AudioChannel() = default;

void AudioChannel::Setup(double bandRate)
{
    m_bandRate = bandRate;
    // Rounds to whole samples: 48000 Hz gives 557.28, so 557, and the true envelope rate becomes
    // about 86.18 Hz.
    m_envelopeDecimation = std::floor(bandRate / kEnvelopeRate + 0.5);
    m_envelopeRate = bandRate / m_envelopeDecimation;

    m_envelopeFilter = std::make_unique<Filter>();
    m_envelopeFilter->DesignLowPass(bandRate, kEnvelopeCutoff);
    m_sum = 0.0;
    m_count = 0;
    m_previousEnvelope = 0.0;

    // Periods are counted in envelope steps: at 86.13 Hz, 160 bpm gives 32 and 40 bpm gives 129,
    // so 98 resonators.
    m_shortestPeriod = static_cast<int>(std::floor(m_envelopeRate * 60.0 / kFastestBpm));
    m_longestPeriod = static_cast<int>(std::floor(m_envelopeRate * 60.0 / kSlowestBpm));
    m_resonators.clear();
    for (int delay = m_shortestPeriod; delay <= m_longestPeriod; ++delay)
        m_resonators.push_back(std::make_unique<Resonnator>(delay, 2.0 * m_envelopeRate));
}

void AudioChannel::SetupLowBand(double sampleRate, double cutoff)
{
    m_bandFilter = std::make_unique<Filter>();
    m_bandFilter->DesignLowPass(sampleRate, cutoff);
    Setup(sampleRate);
}

int AudioChannel::Process(const double* samples, int count)
{
    int produced = 0;
    if (!m_envelopeFilter)
        return produced;
    for (int i = 0; i < count; ++i) {
        const double y = m_bandFilter ? m_bandFilter->Process(samples[i]) : samples[i];
        m_sum += m_envelopeFilter->Process(std::fabs(y));
        if (++m_count < m_envelopeDecimation)
            continue;
        const double mean = m_sum / m_envelopeDecimation;
        m_sum = 0.0;
        m_count = 0;
        // Falling envelopes count as zero, yet the resonators still step, which keeps their
        // timing.
        const double onset = mean > m_previousEnvelope ? mean - m_previousEnvelope : 0.0;
        m_previousEnvelope = mean;
        for (auto& resonator : m_resonators)
            resonator->Process(onset);
        ++produced;
    }
    return produced;
}

void AudioChannel::Resync(double milliseconds)
{
    // Rounds to the nearest step, so 1000 ms at 86.13 Hz is 86.
    const long long steps =
        static_cast<long long>(std::floor(m_envelopeRate * milliseconds / 1000.0 + 0.5));
    for (auto& resonator : m_resonators)
        resonator->Skip(steps);
}
