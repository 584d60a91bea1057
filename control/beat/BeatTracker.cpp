/*
 * Turns each audio buffer into at most one packed beat result. Process averages the samples down
 * to a lower rate, runs them through the band, tells the decision how strong the onsets were, then
 * asks it for a period and a beat flag. Arrival times are compared with the buffer's duration so
 * that the rings can be shifted after a gap. Setup must succeed first; until then Process returns
 * 0.
 */
#include "control/beat/BeatTracker.h"

#include <atomic>
#include <cmath>

namespace {

// The decimated rate aimed at: 44 100 / 16 Hz.
constexpr double kDecimatedRate = 2756.25;
constexpr double kBaseFrequency = 300.0;
constexpr double kStartPeriod = 500.0;
// Buffers arriving further than this from their expected time, in ms, shift
// the resonator rings.
constexpr double kGapTolerance = 2.0;

std::atomic<bool> g_noBufferYet{true};

} // namespace

bool BeatTracker::Setup(double sampleRate, int samplesPerBuffer)
{
    Reset();
    // Rounds to the nearest whole factor: 48000 Hz gives 17.4, so 17, and a band rate of about
    // 2823.5 Hz.
    const int decimation = static_cast<int>(std::floor(sampleRate / kDecimatedRate + 0.5));
    if (decimation < 1 || samplesPerBuffer < 1)
        return false;
    m_period = kStartPeriod;
    m_lastBeatTime = 0.0;
    m_lastTime = 0;

    m_sampleRate = sampleRate;
    m_samplesPerBuffer = samplesPerBuffer;
    m_baseFrequency = kBaseFrequency;
    m_decimation = decimation;
    m_input.assign(samplesPerBuffer, 0.0);
    m_decimated.assign(samplesPerBuffer / decimation, 0.0);

    const double bandRate = sampleRate / decimation;
    auto band = std::make_unique<AudioChannel>();
    band->SetupLowBand(bandRate, m_baseFrequency);
    m_bands.push_back(std::move(band));
    // The one band's output is the bank's sum: the decision reads its rings.
    m_decision = std::make_unique<Decision>();
    if (m_bands.size() == 1) {
        // With a watched band the summing loop in Process has no rings to update, so the band
        // itself must keep the peaks that the decision reads.
        m_bands.front()->KeepPeaks(true);
        m_decision->SetupWatching(*m_bands.front());
    } else {
        m_decision->SetupDecision(bandRate);
    }

    m_expectedGap = samplesPerBuffer * 1000.0 / sampleRate;
    return true;
}

int32_t BeatTracker::Process(const int16_t* first, const int16_t* second, double timeMs)
{
    if (!m_decision)
        return 0;

    // The first buffer of a run has no predecessor to measure from, so it counts as on time. Later
    // gaps can read up to 1 ms long because m_lastTime drops the fraction, which stays within the
    // tolerance.
    m_gap = g_noBufferYet.exchange(false) ? m_expectedGap : timeMs - m_lastTime;
    if (std::fabs(m_gap - m_expectedGap) > kGapTolerance)
        Resync(timeMs - m_lastTime - m_expectedGap);

    for (int i = 0; i < m_samplesPerBuffer; ++i)
        m_input[i] = static_cast<double>(first[i]) + static_cast<double>(second[i]);
    const int decimatedCount = static_cast<int>(m_decimated.size());
    for (int i = 0; i < decimatedCount; ++i) {
        double sum = 0.0;
        for (int j = 0; j < m_decimation; ++j)
            sum += m_input[i * m_decimation + j];
        m_decimated[i] = sum / m_decimation;
    }

    int steps = 0;
    double onset = 0.0;
    for (auto& band : m_bands) {
        steps = band->Process(m_decimated.data(), decimatedCount);
        onset += band->GetPeakOnset();
    }
    if (steps > 0)
        m_decision->NoteOnsets(onset, steps);

    // The decision's resonator i sums what every band's resonator i wrote,
    // step by step, oldest first (unless it reads the one band's rings).
    const int resonators = m_decision->GetResonatorCount();
    for (int i = 0; i < resonators; ++i) {
        Resonnator* sum = m_decision->GetResonator(i);
        for (int step = 0; step < steps; ++step) {
            sum->PushZero();
            for (auto& band : m_bands)
                sum->AddToCurrent(band->GetResonator(i)->Output(steps - 1 - step));
            sum->UpdatePeak();
        }
    }

    double period = 0.0;
    const bool beat = m_decision->Decide(period);
    int32_t result = 0;
    // A beat must come more than half the previous call's period after the last accepted one: with
    // 500 ms and a beat at 10000, not before 10250. Storing 0 here lifts that wait for the next
    // call.
    if (period == 0.0) {
        m_period = 0.0;
    } else if (beat && timeMs > m_period / 2.0 + m_lastBeatTime) {
        m_lastBeatTime = timeMs;
        m_period = period;
        result = MakeResult(period);
    } else {
        // A refused beat still updates the period but leaves m_lastBeatTime alone, so it does not
        // prolong the wait.
        m_period = period;
    }
    // Whole ms, wrapping like the 32-bit millisecond count it is.
    m_lastTime = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(timeMs)));
    return result;
}

void BeatTracker::Resync(double milliseconds)
{
    for (auto& band : m_bands)
        band->Resync(milliseconds);
    // A watching decision owns no resonators, so the band's rings are not shifted twice.
    m_decision->Resync(milliseconds);
}

void BeatTracker::Reset()
{
    m_bands.clear();
    // The decision may hold raw pointers into the bands' resonators, so it must not outlive them
    // in use.
    m_decision.reset();
    m_input.clear();
    m_input.shrink_to_fit();
    m_decimated.clear();
    m_decimated.shrink_to_fit();
    m_sampleRate = 44100.0;
    m_baseFrequency = kBaseFrequency;
    m_samplesPerBuffer = 0;
    m_decimation = 4;
    m_lastTime = 0;
    m_lastBeatTime = 0.0;
    m_period = 0.0;
    m_gap = 0.0;
    m_expectedGap = 0.0;
}

int32_t BeatTracker::MakeResult(double periodMs)
{
    // 666.7 ms becomes 667 * 65536 + 1 = 43712513.
    return static_cast<int32_t>(std::floor(periodMs + 0.5)) * 65536 + 1;
}

float BeatTracker::ResultTempo(int32_t result)
{
    const int period = ResultPeriod(result);
    if (period <= 0)
        return 0.0f;
    // The fold works by octaves, so 120000 serves as well as 60000: 500 ms gives 240, folded to
    // 120.
    return Decision::FoldTempo(120000.0f / static_cast<float>(period));
}

void BeatTracker::MarkRunStart()
{
    g_noBufferYet.store(true);
}
