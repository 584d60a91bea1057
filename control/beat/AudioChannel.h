// One frequency band of the beat tracker: the band filter, full-wave
// rectification and a 10 Hz envelope, reduced to blocks at about 86 Hz whose
// rises (onsets) drive a bank of comb resonators tuned to the tempi from 40
// to 182 beats per minute, 0.2 beats per minute apart from 90 up: every
// tempo the detection reports, [90, 180), has a comb of its own within 0.1.
#pragma once

#include "control/beat/Filter.h"
#include "control/beat/Resonnator.h"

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
    // Whether every resonator keeps its peak up to date after each step
    // (Resonnator::UpdatePeak), for a decision that watches this band.
    void KeepPeaks(bool keep) { m_keepPeaks = keep; }
    // The greatest onset among the envelope values of the last Process (0
    // when it completed none).
    double GetPeakOnset() const { return m_peakOnset; }
    // Shifts every resonator ring by the steps that milliseconds stand for.
    void Resync(double milliseconds);

    int GetResonatorCount() const { return static_cast<int>(m_resonators.size()); }
    Resonnator* GetResonator(int index) const { return m_resonators[index].get(); }
    // The delays of the first (fastest) and the last (slowest) resonator, in
    // envelope samples; resonators are ordered by growing delay.
    double GetShortestPeriod() const { return m_shortestPeriod; }
    double GetLongestPeriod() const { return m_longestPeriod; }
    // The tempo of resonator index, in beats per minute.
    static double ResonatorTempo(int index);
    // The resonator whose tempo is nearest bpm, or -1 when bpm lies more
    // than half a step outside the bank.
    static int NearestResonator(double bpm);
    double GetBandRate() const { return m_bandRate; }
    double GetEnvelopeDecimation() const { return m_envelopeDecimation; }
    double GetEnvelopeRate() const { return m_envelopeRate; }
    const Filter* GetBandFilter() const { return m_bandFilter.get(); }
    const Filter* GetEnvelopeFilter() const { return m_envelopeFilter.get(); }

protected:
    // The envelope decimation and rate, the envelope filter and an empty
    // block, without the resonators.
    void SetupEnvelope(double bandRate);

    std::unique_ptr<Filter> m_bandFilter;
    std::unique_ptr<Filter> m_envelopeFilter;
    std::vector<std::unique_ptr<Resonnator>> m_resonators;
    double m_shortestPeriod = 0.0;
    double m_longestPeriod = 0.0;
    double m_bandRate = 44100.0;
    double m_envelopeDecimation = 512.0;
    double m_envelopeRate = 44100.0 / 512.0;
    double m_sum = 0.0;
    int m_count = 0;
    double m_previousEnvelope = 0.0;
    double m_peakOnset = 0.0;
    bool m_keepPeaks = false;
};
