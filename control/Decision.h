// The beat decision: a resonator bank, never fed by a band of its own, whose
// rings hold the bands' summed resonator outputs. It picks the period whose
// energy stands out most from its neighbours, prefers the beat itself to a
// period of two or three beats, holds on to it with a confidence count, and
// flags a beat each time the chosen resonator's peak comes round.
#pragma once

#include "control/AudioChannel.h"

#include <vector>

class Decision : public AudioChannel {
public:
    Decision() = default;

    // The resonator bank for bandRate (no band filter), zeroed energies and
    // scores, confidence 20, the resonator of 120 beats per minute current.
    virtual void SetupDecision(double bandRate);
    // The same for a single band, whose output is the bank's sum: the
    // decision reads the band's own rings (which must keep their peaks, see
    // AudioChannel::KeepPeaks) instead of copies of them, and has no
    // resonators of its own. The band must outlive the decision's use.
    void SetupWatching(const AudioChannel& band);
    // The rings decided on, by resonator index: the decision's own, or the
    // watched band's.
    int GetRingCount() const { return static_cast<int>(m_rings.size()); }
    const Resonnator* GetRing(int index) const { return m_rings[index]; }

    // The greatest onset that the bands gave together over the last steps
    // envelope steps; tells music from silence.
    void NoteOnsets(double peakOnset, int steps);
    // True on a beat. period becomes the current resonator's period in ms, or
    // 0 when the energies are all alike (no decision, no beat). Without
    // music for a while the current resonator stays as it is.
    bool Decide(double& period);

    int GetCurrentIndex() const { return m_currentIndex; }
    int GetConfidence() const { return m_confidence; }
    int GetPreviousPhase() const { return m_previousPhase; }
    double GetScore(int index) const { return m_scores[index]; }
    double GetEnergy(int index) const { return m_energies[index]; }

private:
    // Zeroed energies and scores, the score's neighbours, the start values.
    void Prepare();
    // The candidate: the first energy peak with the greatest score, or -1.
    int FindCandidate();
    // The candidate's beat, when the candidate is a period of two or three
    // beats whose fundamental is not clearly weaker; else the candidate.
    int PreferFundamental(int candidate) const;
    // The beat flag and period of the current resonator.
    bool Beat(const Resonnator* current, double& period);

    std::vector<const Resonnator*> m_rings;
    std::vector<double> m_energies;
    std::vector<double> m_scores;
    // For each resonator, the resonators 1, 2 and 3 envelope steps shorter
    // and longer (-1 outside the bank).
    std::vector<int> m_neighbours;
    int m_currentIndex = 0;
    int m_confidence = 0;
    int m_previousPhase = 1000;
    // Envelope steps since the last onset that sounded like music.
    int m_quietSteps = 0;
};
