// The beat decision: a resonator bank, never fed by a band of its own, whose
// rings hold the bands' summed resonator outputs. It picks the period whose
// energy stands out most from its neighbours, holds on to it with a confidence
// count, and flags a beat each time the chosen resonator's peak comes round.
#pragma once

#include "control/AudioChannel.h"

#include <vector>

class Decision : public AudioChannel {
public:
    Decision() = default;

    // The resonator bank for bandRate (no band filter), zeroed energies and
    // scores, confidence 20, the middle resonator current.
    virtual void SetupDecision(double bandRate);

    // True on a beat. period becomes the current resonator's period in ms, or
    // 0 when the energies are all alike (no decision, no beat).
    bool Decide(double& period);

    int GetCurrentIndex() const { return m_currentIndex; }
    int GetConfidence() const { return m_confidence; }
    int GetPreviousPhase() const { return m_previousPhase; }
    double GetScore(int index) const { return m_scores[index]; }

private:
    std::vector<double> m_energies;
    std::vector<double> m_scores;
    int m_currentIndex = 0;
    int m_confidence = 0;
    int m_previousPhase = 1000;
};
