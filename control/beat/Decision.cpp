#include "control/beat/Decision.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNeighbours = 3;
constexpr int kNeighbourSlots = 2 * kNeighbours;
constexpr int kStartConfidence = 20;
// The confidence a steady tempo builds up: one second of envelope steps, so
// that after a change of tempo the new period, once it out-scores the old,
// takes over a second later, within 4 s of the change.
constexpr int kMaxConfidence = 86;
// Candidates closer than this to the current tempo, in beats per minute,
// confirm it.
constexpr double kSameTempo = 5.0;
constexpr double kStartTempo = 120.0;
// A period of two or three beats gives way to its beat, the resonator with
// the greatest energy within this share of a third or a half of its delay,
// unless that energy is below kFundamentalShare of its own: the fundamental
// must be clearly weaker for the longer period to stand. Every comb tuned to
// a multiple of the beat rings about as strongly as the beat's own, while a
// fraction of the beat (a comb that hears every other onset) rings at about
// half, so the rule neither halves nor doubles a steady beat.
constexpr double kFundamentalWindow = 0.01;
constexpr double kFundamentalShare = 0.7;
// Onsets below this share of the current resonator's energy (which a steady
// beat's onsets match) are no music. After two of its periods without one,
// the decision holds its period: rings fading in silence or under noise
// alone keep the last tempo, instead of drifting to the slower combs, which
// fade last.
constexpr double kMusicShare = 0.25;
constexpr int kQuietPeriods = 2;
// Where the count of quiet steps stops (weeks of envelope steps).
constexpr int kLongQuiet = 1 << 28;
constexpr float kSlowestTempo = 90.0f;
constexpr float kFastestTempo = 180.0f;
// A fold that lands this close under 180 is the octave of a tempo just under
// 90, and is taken as 90: the period travels in whole ms, so a steady 90
// (666.7 ms) arrives as 667 ms, 89.96 beats per minute, and a lock on two of
// its beats as 1 334 or 1 335 ms.
constexpr float kFoldTolerance = 0.15f;

} // namespace

void Decision::SetupDecision(double bandRate)
{
    Setup(bandRate);
    m_rings.clear();
    for (const auto& resonator : m_resonators)
        m_rings.push_back(resonator.get());
    Prepare();
}

void Decision::SetupWatching(const AudioChannel& band)
{
    SetupEnvelope(band.GetBandRate());
    m_resonators.clear();
    m_shortestPeriod = band.GetShortestPeriod();
    m_longestPeriod = band.GetLongestPeriod();
    m_rings.clear();
    for (int i = 0; i < band.GetResonatorCount(); ++i)
        m_rings.push_back(band.GetResonator(i));
    Prepare();
}

void Decision::Prepare()
{
    const int count = GetRingCount();
    m_energies.assign(count, 0.0);
    m_scores.assign(count, 0.0);
    m_neighbours.assign(static_cast<size_t>(count) * kNeighbourSlots, -1);
    for (int i = 0; i < count; ++i) {
        const double delay = m_rings[i]->GetDelay();
        int slot = i * kNeighbourSlots;
        for (int k = 1; k <= kNeighbours; ++k) {
            m_neighbours[slot++] = NearestResonator(60.0 * m_envelopeRate / (delay - k));
            m_neighbours[slot++] = NearestResonator(60.0 * m_envelopeRate / (delay + k));
        }
    }
    m_confidence = kStartConfidence;
    m_currentIndex = std::max(NearestResonator(kStartTempo), 0);
    m_previousPhase = 1000;
    m_previousPart = 0;
    m_previousFraction = 0.0;
    m_cycleParity = 0;
    m_beatRing = nullptr;
    m_beatsPerCycle = 1.0;
    m_lastBeat = false;
    m_quietSteps = 0;
}

void Decision::NoteOnsets(double peakOnset, int steps)
{
    if (m_rings.empty())
        return;
    if (peakOnset > 0.0 && peakOnset >= kMusicShare * m_rings[m_currentIndex]->GetEnergy())
        m_quietSteps = 0;
    else
        m_quietSteps = std::min(m_quietSteps + steps, kLongQuiet);
}

int Decision::FindCandidate()
{
    // Only a resonator whose energy is a peak among its next neighbours can
    // stand out most; the score is the mean squared height above the
    // resonators 1 to 3 envelope steps either side, so the bank's ends (one
    // side only) are candidates like any other.
    const int count = GetRingCount();
    int candidate = -1;
    double best = 0.0;
    for (int i = 0; i < count; ++i) {
        const double energy = m_energies[i];
        double score = 0.0;
        if ((i == 0 || energy > m_energies[i - 1]) && (i == count - 1 || energy >= m_energies[i + 1])) {
            int used = 0;
            for (int s = 0; s < kNeighbourSlots; ++s) {
                const int j = m_neighbours[i * kNeighbourSlots + s];
                if (j < 0)
                    continue;
                const double d = energy - m_energies[j];
                score += d * d;
                ++used;
            }
            if (used > 0)
                score = score * kNeighbourSlots / used;
        }
        m_scores[i] = score;
        if (score > best) {
            best = score;
            candidate = i;
        }
    }
    return candidate;
}

int Decision::PreferFundamental(int candidate) const
{
    for (bool moved = true; moved;) {
        moved = false;
        const double delay = m_rings[candidate]->GetDelay();
        for (int beats : {2, 3}) {
            const double beat = delay / beats;
            // Longer delays are slower tempi, at higher indices.
            int first = NearestResonator(60.0 * m_envelopeRate / (beat * (1.0 - kFundamentalWindow)));
            int last = NearestResonator(60.0 * m_envelopeRate / (beat * (1.0 + kFundamentalWindow)));
            if (last < 0)
                continue;
            first = std::max(first, 0);
            int strongest = first;
            for (int i = first + 1; i <= last; ++i)
                if (m_energies[i] > m_energies[strongest])
                    strongest = i;
            if (m_energies[strongest] >= kFundamentalShare * m_energies[candidate]) {
                candidate = strongest;
                moved = true;
                break;
            }
        }
    }
    return candidate;
}

bool Decision::Decide(double& period)
{
    period = 0.0;
    const int count = GetRingCount();
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i)
        m_energies[i] = m_rings[i]->GetEnergy();

    int candidate = FindCandidate();
    if (candidate < 0)
        return false;
    const Resonnator* held = m_rings[m_currentIndex];
    if (m_quietSteps > kQuietPeriods * held->GetDelay())
        return Beat(held, period);
    candidate = PreferFundamental(candidate);

    const double candidateBpm = ResonatorTempo(candidate);
    const double currentBpm = ResonatorTempo(m_currentIndex);
    if (std::fabs(candidateBpm - currentBpm) < kSameTempo) {
        m_currentIndex = candidate;
        m_confidence = std::min(m_confidence + 1, kMaxConfidence);
    } else if (m_confidence == 0) {
        m_currentIndex = candidate;
        m_confidence = 1;
    } else if (m_confidence > 0) {
        --m_confidence;
    } else {
        m_confidence = 0;
    }

    return Beat(m_rings[m_currentIndex], period);
}

float Decision::FoldTempo(float bpm)
{
    if (!(bpm > 0.0f) || !std::isfinite(bpm))
        return 0.0f;
    while (bpm < kSlowestTempo)
        bpm *= 2.0f;
    while (bpm >= kFastestTempo)
        bpm /= 2.0f;
    return bpm >= kFastestTempo - 2.0f * kFoldTolerance ? kSlowestTempo : bpm;
}

bool Decision::Beat(const Resonnator* current, double& period)
{
    // The comb may ring on a period of two or four beats (a kick on one and
    // three is louder than the snare between) or on half a beat, while the
    // tempo reported is folded into one octave: the beats follow that tempo,
    // spread evenly over the cycle from the peak on. The fold is taken of
    // the period in whole ms, as the tracker's result carries it.
    const double delay = current->GetDelay();
    const double cycle = delay * 1000.0 / m_envelopeRate;
    const float tempo = FoldTempo(120000.0f / static_cast<float>(std::floor(cycle + 0.5)));
    const int octaves = static_cast<int>(std::lround(std::log2(cycle * tempo / 60000.0)));
    m_beatsPerCycle = std::ldexp(1.0, octaves);

    // Where this step lies in the beats that began at the peak (at the peak
    // two cycles ago, with a beat every two cycles); each beat goes to the
    // step nearest its time.
    const int phase = current->GetPhase();
    const bool sameRing = !m_beatRing || current == m_beatRing;
    m_beatRing = current;
    const bool newCycle = sameRing && phase < m_previousPhase;
    m_previousPhase = phase;
    if (newCycle && octaves < 0)
        m_cycleParity ^= 1;
    const double beatSteps = delay / m_beatsPerCycle;
    const double position = ((octaves < 0 ? m_cycleParity * delay : 0.0) + phase + 0.5) / beatSteps;
    const int beats = octaves > 0 ? 1 << octaves : 1;
    const int part = std::min(beats - 1, static_cast<int>(std::floor(position)));
    // The last step of a cycle may round to the next cycle's first beat.
    const double fraction = position - part;
    bool beat;
    if (sameRing) {
        beat = (newCycle && (octaves >= 0 || m_cycleParity == 0)) || part > m_previousPart;
    } else {
        // Phases of two resonators do not compare: after a change of mind
        // the new resonator beats where its beat comes round from the end
        // of one beat to the start of the next, never between two beats.
        beat = fraction < m_previousFraction - 0.5;
    }
    m_previousPart = part;
    m_previousFraction = fraction;
    m_lastBeat = beat;
    period = cycle / m_beatsPerCycle;
    return beat;
}
