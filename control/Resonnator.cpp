/*
 * Runs a comb filter over a ring of T outputs and tracks the ring's peak. The ring is written
 * downwards, so older outputs lie at higher places, modulo T. After PushZero and AddToCurrent the
 * caller runs UpdatePeak, as GetEnergy and GetPhase just read the stored peak.
 */
#include "control/Resonnator.h"

#include <cmath>
#include <vector>

// With T = 100 and x = 0 the feedback gain is 0.5 ^ 0.5, about 0.707, and the input gain 0.293.
Resonnator::Resonnator(int delay, double damping)
    : m_delay(delay),
      // Real division: half the delay, in envelope samples.
      m_alpha(std::pow(0.5, (delay / 2.0) / (delay + damping))),
      m_inputGain(1.0 - m_alpha)
{
    // The same comb written as a general filter: one input place and T output
    // places, the only feedback term on y[n-T].
    std::vector<double> a(delay, 0.0);
    a[delay - 1] = -m_alpha;
    SetCoefficients(1, delay, &m_inputGain, a.data());
}

double Resonnator::Compute()
{
    const double delayed = m_output[(m_outputPosition + m_delay - 1) % m_delay];
    return m_alpha * delayed + m_inputGain * m_input[m_inputPosition];
}

void Resonnator::PushZero()
{
    m_outputPosition = (m_outputPosition + m_delay - 1) % m_delay;
    m_output[m_outputPosition] = 0.0;
}

void Resonnator::AddToCurrent(double value)
{
    m_output[m_outputPosition] += value;
}

void Resonnator::UpdatePeak()
{
    if (m_outputPosition != m_peakPosition) {
        if (m_output[m_outputPosition] > m_peakValue) {
            m_peakValue = m_output[m_outputPosition];
            m_peakPosition = m_outputPosition;
        }
        return;
    }
    int best = 0;
    for (int i = 1; i < m_delay; ++i)
        if (m_output[i] > m_output[best])
            best = i;
    m_peakValue = m_output[best];
    m_peakPosition = best;
}

int Resonnator::GetPhase() const
{
    // With T = 4, the peak at 3 and the position at 1, this gives 6 % 4 = 2 writes ago.
    const int phase = (m_peakPosition + m_delay - m_outputPosition) % m_delay;
    return phase < 0 ? phase + m_delay : phase;
}

void Resonnator::Skip(long long steps)
{
    const long long position = (m_outputPosition - steps) % m_delay;
    m_outputPosition = static_cast<int>(position < 0 ? position + m_delay : position);
}
