// The beat decision: a resonator bank, never fed by a band of its own, whose
// rings hold the bands' summed resonator outputs. It picks the period whose
// energy stands out most from its neighbours, prefers the beat itself to a
// period of two or three beats, holds on to it with a confidence count, and
// flags the beats of the chosen resonator's cycle: its peak coming round,
// and when the cycle spans several beats of the reported tempo, the beats
// between, so that the beats always come at the tempo the detection reports.
#pragma once

#include "control/beat/AudioChannel.h"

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
    // True on a beat. period becomes the beat period in ms of the current
    // resonator's tempo as the detection folds it (its own period, a half or
    // a quarter of it, or twice it), or 0 when the energies are all alike (no
    // decision, no beat). Without music for a while the current resonator
    // stays as it is.
    bool Decide(double& period);

    // The tempo reported for bpm: doubled while below 90 and halved while
    // 180 or more, so always in [90, 180); a fold within 0.3 under 180 (the
    // octave of a tempo within 0.15 under 90, where whole ms put a steady 90)
    // gives 90.
    static float FoldTempo(float bpm);

    int GetCurrentIndex() const { return m_currentIndex; }
    int GetConfidence() const { return m_confidence; }
    int GetPreviousPhase() const { return m_previousPhase; }
    // What the last decision flagged, and how many beats of the reported
    // tempo its resonator's cycle spans (0.5: one beat every two cycles).
    bool GetLastBeat() const { return m_lastBeat; }
    double GetBeatsPerCycle() const { return m_beatsPerCycle; }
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
    // The beat flag and beat period of the current resonator.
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
    // The beat within the current cycle at the previous decision (0 from the
    // peak on), and how far into that beat it was (0 to 1); with a beat every
    // two cycles, which of the two the current cycle is.
    int m_previousPart = 0;
    double m_previousFraction = 0.0;
    int m_cycleParity = 0;
    // The resonator the previous phase is of; none before the first decision.
    const Resonnator* m_beatRing = nullptr;
    double m_beatsPerCycle = 1.0;
    bool m_lastBeat = false;
    // Envelope steps since the last onset that sounded like music.
    int m_quietSteps = 0;
};
