/*
 * Sets up the comb for a delay that may be fractional and keeps the books of its output ring,
 * whose position moves down one place per write.
 */
#include "control/beat/Resonnator.h"

#include <cmath>
#include <vector>

Resonnator::Resonnator(double delay, double damping)
    : m_delay(delay),
      m_length(static_cast<int>(std::ceil(delay))),
      m_whole(static_cast<int>(std::floor(delay - 0.5))),
      // Real division: half the delay, in envelope samples.
      m_alpha(std::pow(0.5, (delay / 2.0) / (delay + damping))),
      m_inputGain(1.0 - m_alpha)
{
    // d lies in [0.5, 1.5): a delay of 10.25 gives M = 9, d = 1.25 and h = -1/9, while a delay of
    // 10 gives d = 1 and h = 0.
    const double d = delay - m_whole;
    m_allPass = (1.0 - d) / (1.0 + d);
    // The same comb written as a general filter over ceil(T) output places.
    std::vector<double> a(m_length, 0.0);
    a[m_whole] = -m_alpha;
    if (m_allPass == 0.0) {
        SetCoefficients(1, m_length, &m_inputGain, a.data());
        return;
    }
    // Added, not assigned: for a delay of 2.25, M is 1 and both all-pass terms fall on a[0].
    a[0] += m_allPass;
    a[m_whole - 1] -= m_alpha * m_allPass;
    const double b[2] = {m_inputGain, m_inputGain * m_allPass};
    SetCoefficients(2, m_length, b, a.data());
}

void Resonnator::ScanPeak()
{
    int best = 0;
    for (int i = 1; i < m_length; ++i)
        if (m_output[i] > m_output[best])
            best = i;
    m_peakValue = m_output[best];
    m_peakPosition = best;
}

int Resonnator::GetPhase() const
{
    const int phase = (m_peakPosition + m_length - m_outputPosition) % m_length;
    return phase < 0 ? phase + m_length : phase;
}

void Resonnator::Skip(long long steps)
{
    // Writes move down, so steps are subtracted. The remainder can be negative: position 3, 5
    // steps and length 10 give -2, which becomes place 8.
    const long long position = (m_outputPosition - steps) % m_length;
    m_outputPosition = static_cast<int>(position < 0 ? position + m_length : position);
}
