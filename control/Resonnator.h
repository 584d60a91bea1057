// A comb-filter resonator of the beat tracker: y[n] = a y[n-T] + (1 - a) x[n],
// with the feedback gain a = 0.5 ^ ((T / 2) / (T + x)) set by the delay T (in
// envelope samples) and the damping term x it is built with. Its output ring
// holds the last T outputs; the decision's resonators are written directly
// (PushZero, AddToCurrent) and track the greatest value of their ring.
#pragma once

#include "control/Filter.h"

class Resonnator : public Filter {
public:
    Resonnator(int delay, double damping);

    // The comb step, reading only the input and y[n-T] (the place about to be
    // overwritten), instead of the whole feedback sum.
    double Compute() override;

    // The output position moves one place and 0 is written there.
    void PushZero();
    // Adds value to the output written last.
    void AddToCurrent(double value);
    // Keeps the peak (greatest value of the ring and its place) up to date
    // after a write: a new value greater than the peak takes over; when the
    // peak's own place was just overwritten, the whole ring is scanned from
    // its first place and the first greatest value wins.
    void UpdatePeak();
    double GetEnergy() const { return m_peakValue; }
    // How many writes ago the peak was written, in [0, T).
    int GetPhase() const;
    // Moves the output position as steps writes would, without writing;
    // steps may be negative.
    void Skip(long long steps);

    int GetDelay() const { return m_delay; }
    double GetFeedbackGain() const { return m_alpha; }
    double GetInputGain() const { return m_inputGain; }
    int GetPeakPosition() const { return m_peakPosition; }
    int GetOutputPosition() const { return m_outputPosition; }

private:
    int m_delay;
    double m_alpha;
    double m_inputGain;
    double m_peakValue = 0.0;
    int m_peakPosition = -1;
};
