/*
 * Scores each resonator by how far its energy lies from that of its near neighbours, then weighs
 * the best one against the current choice. A candidate of nearly the same tempo raises the
 * confidence, a distant one wears it down and takes over only once the count is at zero. Decide
 * relies on the arrays and start values from SetupDecision and keeps its choice, confidence and
 * phase between calls.
 */
#include "control/Decision.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNeighbours = 3;
constexpr int kStartConfidence = 20;
constexpr int kMaxConfidence = 500;
// Candidates closer than this to the current tempo, in beats per minute,
// confirm it.
constexpr double kSameTempo = 5.0;

} // namespace

void Decision::SetupDecision(double bandRate)
{
    Setup(bandRate);
    m_energies.assign(m_longestPeriod, 0.0);
    m_scores.assign(m_longestPeriod, 0.0);
    m_confidence = kStartConfidence;
    m_currentIndex = GetResonatorCount() / 2;
}

bool Decision::Decide(double& period)
{
    period = 0.0;
    const int count = GetResonatorCount();
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i)
        m_energies[i] = m_resonators[i]->GetEnergy();

    int candidate = -1;
    double best = 0.0;
    for (int i = 0; i < count; ++i) {
        double score = 0.0;
        // Resonators within three places of either end lack neighbours and keep score 0, so a bank
        // of six or fewer yields no candidate.
        if (i >= kNeighbours && i < count - kNeighbours)
            for (int k = -kNeighbours; k <= kNeighbours; ++k) {
                const double d = m_energies[i] - m_energies[i + k];
                score += d * d;
            }
        m_scores[i] = score;
        if (score > best) {
            best = score;
            candidate = i;
        }
    }
    if (candidate < 0)
        return false;

    const double candidateBpm = 60.0 * m_envelopeRate / m_resonators[candidate]->GetDelay();
    const double currentBpm = 60.0 * m_envelopeRate / m_resonators[m_currentIndex]->GetDelay();
    if (std::fabs(candidateBpm - currentBpm) < kSameTempo) {
        m_currentIndex = candidate;
        m_confidence = std::min(m_confidence + 1, kMaxConfidence);
    } else if (m_confidence == 0) {
        m_currentIndex = candidate;
        m_confidence = 1;
    } else if (m_confidence > 0) {
        // From a count of 20, twenty distant candidates in a row bring it to 0 and the
        // twenty-first takes over.
        --m_confidence;
    } else {
        m_confidence = 0;
    }

    const Resonnator* current = m_resonators[m_currentIndex].get();
    const int phase = current->GetPhase();
    // A phase below the last one, say 2 after 98, is taken as the start of a new cycle.
    const bool beat = phase < m_previousPhase;
    m_previousPhase = phase;
    period = current->GetDelay() * 1000.0 / m_envelopeRate;
    return beat;
}
