#include "control/beat/AudioChannel.h"

#include <algorithm>
#include <cmath>

namespace {

// The envelope block rate aimed at: 44 100 / 512 Hz.
constexpr double kEnvelopeRate = 86.1328125;
constexpr double kEnvelopeCutoff = 10.0;
// The bank's tempi, fastest first: 0.2 beats per minute apart down to 90
// (every tempo the detection reports has a comb within 0.1), then 0.4 apart
// down to 40 for periods of two or three beats, which a doubling of the tempo
// or the preference for the beat itself turns into the tempo. Above 180 a
// few combs give the fastest reported tempi neighbours to stand out from.
constexpr double kFastestBpm = 182.0;
constexpr double kFineStep = 0.2;
constexpr double kFineSlowestBpm = 90.0;
constexpr double kCoarseStep = 0.4;
constexpr double kSlowestBpm = 40.0;
const int kLastFine = static_cast<int>(std::lround((kFastestBpm - kFineSlowestBpm) / kFineStep));
const int kResonatorCount = kLastFine + static_cast<int>(std::lround((kFineSlowestBpm - kSlowestBpm) / kCoarseStep)) + 1;

// The damping term of every comb, in seconds: a comb forgets half of what it
// heard in twice its period plus twice this, about 2 s at 120 beats per
// minute, so that a new tempo out-scores the old within a few seconds.
constexpr double kDamping = 0.5;

} // namespace

AudioChannel::AudioChannel() = default;
AudioChannel::~AudioChannel() = default;

void AudioChannel::Setup(double bandRate)
{
    SetupEnvelope(bandRate);
    m_resonators.clear();
    for (int i = 0; i < kResonatorCount; ++i)
        m_resonators.push_back(
            std::make_unique<Resonnator>(m_envelopeRate * 60.0 / ResonatorTempo(i), kDamping * m_envelopeRate));
    m_shortestPeriod = m_resonators.front()->GetDelay();
    m_longestPeriod = m_resonators.back()->GetDelay();
}

void AudioChannel::SetupEnvelope(double bandRate)
{
    m_bandRate = bandRate;
    m_envelopeDecimation = std::floor(bandRate / kEnvelopeRate + 0.5);
    m_envelopeRate = bandRate / m_envelopeDecimation;

    m_envelopeFilter = std::make_unique<Filter>();
    m_envelopeFilter->DesignLowPass(bandRate, kEnvelopeCutoff);
    m_sum = 0.0;
    m_count = 0;
    m_previousEnvelope = 0.0;
}

double AudioChannel::ResonatorTempo(int index)
{
    return index <= kLastFine ? kFastestBpm - index * kFineStep : kFineSlowestBpm - (index - kLastFine) * kCoarseStep;
}

int AudioChannel::NearestResonator(double bpm)
{
    if (bpm >= kFineSlowestBpm - kCoarseStep / 2.0) {
        const double place = std::round((kFastestBpm - bpm) / kFineStep);
        return place < 0.0 ? -1 : std::min(static_cast<int>(place), kLastFine);
    }
    const int place = kLastFine + static_cast<int>(std::lround((kFineSlowestBpm - bpm) / kCoarseStep));
    return place >= kResonatorCount ? -1 : place;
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
    m_peakOnset = 0.0;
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
        const double onset = mean > m_previousEnvelope ? mean - m_previousEnvelope : 0.0;
        m_previousEnvelope = mean;
        m_peakOnset = std::max(m_peakOnset, onset);
        for (auto& resonator : m_resonators) {
            resonator->Resonate(onset);
            if (m_keepPeaks)
                resonator->UpdatePeak();
        }
        ++produced;
    }
    return produced;
}

void AudioChannel::Resync(double milliseconds)
{
    const long long steps =
        static_cast<long long>(std::floor(m_envelopeRate * milliseconds / 1000.0 + 0.5));
    for (auto& resonator : m_resonators)
        resonator->Skip(steps);
}
