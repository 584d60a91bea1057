// One frequency band of the beat tracker: the band filter, full-wave
// rectification and a 10 Hz envelope, reduced to blocks at about 86 Hz whose
// rises (onsets) drive a bank of comb resonators, one per period between 40
// and 160 beats per minute.
#pragma once

#include "control/Filter.h"
#include "control/Resonnator.h"

#include <memory>
#include <vector>

class AudioChannel {
public:
    AudioChannel();
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;
    virtual ~AudioChannel();

    // Envelope decimation and rate, envelope filter and the resonator bank for
    // samples arriving at bandRate Hz.
    virtual void Setup(double bandRate);
    // A low-pass band at cutoff Hz, then Setup(sampleRate).
    void SetupLowBand(double sampleRate, double cutoff);

    // Runs count samples through the band; returns how many envelope values
    // (resonator steps) they completed.
    int Process(const double* samples, int count);
    // Shifts every resonator ring by the steps that milliseconds stand for.
    void Resync(double milliseconds);

    int GetResonatorCount() const { return static_cast<int>(m_resonators.size()); }
    Resonnator* GetResonator(int index) const { return m_resonators[index].get(); }
    int GetShortestPeriod() const { return m_shortestPeriod; }
    int GetLongestPeriod() const { return m_longestPeriod; }
    double GetBandRate() const { return m_bandRate; }
    double GetEnvelopeDecimation() const { return m_envelopeDecimation; }
    double GetEnvelopeRate() const { return m_envelopeRate; }
    const Filter* GetBandFilter() const { return m_bandFilter.get(); }
    const Filter* GetEnvelopeFilter() const { return m_envelopeFilter.get(); }

protected:
    std::unique_ptr<Filter> m_bandFilter;
    std::unique_ptr<Filter> m_envelopeFilter;
    std::vector<std::unique_ptr<Resonnator>> m_resonators;
    int m_shortestPeriod = 0;
    int m_longestPeriod = 0;
    double m_bandRate = 44100.0;
    double m_envelopeDecimation = 512.0;
    double m_envelopeRate = 44100.0 / 512.0;
    double m_sum = 0.0;
    int m_count = 0;
    double m_previousEnvelope = 0.0;
};
