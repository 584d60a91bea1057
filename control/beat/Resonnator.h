// A comb-filter resonator of the beat tracker: y[n] = a y[n-T] + (1 - a) x[n],
// with the feedback gain a = 0.5 ^ ((T / 2) / (T + x)) set by the delay T (in
// envelope samples) and the damping term x it is built with. The delay may
// fall between envelope samples, so that a comb can sit on any tempo rather
// than on the whole-step grid: y[n-T] is then y[n-M] through a first-order
// all-pass of delay d = T - M, M = floor(T - 1/2), which passes every
// frequency at full strength (a linear reading between the two outputs would
// blur the onsets a little more on every round and favour whole delays).
// Written out, y[n] = g x[n] + g h x[n-1] - h y[n-1] + a h y[n-M]
// + a y[n-M-1] with h = (1 - d) / (1 + d), g = 1 - a; for a whole delay h is
// 0 and it is the plain comb. The output ring holds the last ceil(T)
// outputs; the decision's resonators are written directly (PushZero,
// AddToCurrent) and track the greatest value of their ring.
#pragma once

#include "control/beat/Filter.h"

class Resonnator final : public Filter {
public:
    // delay: 2 envelope samples or more.
    Resonnator(double delay, double damping);

    // The comb step, reading only the terms that are not 0, instead of the
    // whole feedback sum.
    double Compute() override { return Step(); }
    // Filter::Process without the general filter's detours: the bank runs
    // hundreds of these per envelope step.
    double Resonate(double x)
    {
        m_inputPosition = m_inputPosition == 0 ? static_cast<int>(m_input.size()) - 1 : m_inputPosition - 1;
        m_input[m_inputPosition] = x;
        const double y = Step();
        m_outputPosition = m_outputPosition == 0 ? m_length - 1 : m_outputPosition - 1;
        m_output[m_outputPosition] = y;
        return y;
    }

    // The output position moves one place and 0 is written there.
    void PushZero()
    {
        m_outputPosition = m_outputPosition == 0 ? m_length - 1 : m_outputPosition - 1;
        m_output[m_outputPosition] = 0.0;
    }
    // Adds value to the output written last.
    void AddToCurrent(double value) { m_output[m_outputPosition] += value; }
    // Keeps the peak (greatest value of the ring and its place) up to date
    // after a write: a new value greater than the peak takes over; when the
    // peak's own place was just overwritten, the whole ring is scanned from
    // its first place and the first greatest value wins.
    void UpdatePeak()
    {
        if (m_outputPosition != m_peakPosition) {
            if (m_output[m_outputPosition] > m_peakValue) {
                m_peakValue = m_output[m_outputPosition];
                m_peakPosition = m_outputPosition;
            }
            return;
        }
        ScanPeak();
    }
    double GetEnergy() const { return m_peakValue; }
    // How many writes ago the peak was written, in [0, ring length).
    int GetPhase() const;
    // Moves the output position as steps writes would, without writing;
    // steps may be negative.
    void Skip(long long steps);
    // The output written `age` steps ago (0: the latest), age below the ring
    // length.
    double Output(int age) const
    {
        const int place = m_outputPosition + age;
        return m_output[place < m_length ? place : place - m_length];
    }

    double GetDelay() const { return m_delay; }
    // Places in the output ring: the delay rounded up.
    int GetLength() const { return m_length; }
    double GetFeedbackGain() const { return m_alpha; }
    double GetInputGain() const { return m_inputGain; }
    int GetPeakPosition() const { return m_peakPosition; }
    int GetOutputPosition() const { return m_outputPosition; }

private:
    // Before the step the current place holds y[n-1], so y[n-k] sits k - 1
    // places after it.
    double Older(int k) const
    {
        const int place = m_outputPosition + k - 1;
        return m_output[place < m_length ? place : place - m_length];
    }
    double Step() const
    {
        double y = m_alpha * Older(m_whole + 1) + m_inputGain * m_input[m_inputPosition];
        if (m_allPass != 0.0) {
            const int previous = m_inputPosition == 0 ? 1 : 0;
            y += m_allPass * (m_inputGain * m_input[previous] - m_output[m_outputPosition] + m_alpha * Older(m_whole));
        }
        return y;
    }
    void ScanPeak();

    double m_delay;
    int m_length;
    // M, the whole part of the delay, and the all-pass coefficient h.
    int m_whole;
    double m_allPass;
    double m_alpha;
    double m_inputGain;
    double m_peakValue = 0.0;
    int m_peakPosition = -1;
};
