// Beat tracking of one audio stream: the audio is decimated to about 2.7 kHz,
// low-pass filtered at 300 Hz and reduced to an onset envelope at about 86 Hz
// that drives comb resonators for every tempo from 40 to 182 beats per
// minute; the decision over the summed bank gives the period and the beats.
//
// A tracker runs on one thread only (the audio callback). Process allocates
// nothing; everything is allocated by Setup.
#pragma once

#include "control/beat/AudioChannel.h"
#include "control/beat/Decision.h"

#include <cstdint>
#include <memory>
#include <vector>

class BeatTracker {
public:
    BeatTracker() = default;
    BeatTracker(const BeatTracker&) = delete;
    BeatTracker& operator=(const BeatTracker&) = delete;
    virtual ~BeatTracker() = default;

    // Prepares the tracker for buffers of samplesPerBuffer mono samples at
    // sampleRate Hz, starting afresh. False (and left as a new tracker) for a
    // rate too low to decimate (below 1 378.125 Hz) or an empty buffer.
    bool Setup(double sampleRate, int samplesPerBuffer);
    // Tracks one buffer captured at timeMs (program clock, ms). Each array
    // holds samplesPerBuffer samples; the input is their sum. A buffer must
    // complete fewer envelope values than the shortest ring holds (29 at
    // 44 100 Hz, about 170 000 samples).
    // Returns 0, or on an accepted beat MakeResult(period in ms).
    int32_t Process(const int16_t* first, const int16_t* second, double timeMs);
    // Frees the bands, the decision and the buffers; back to the values of a
    // new tracker.
    void Reset();

    // The result of an accepted beat: the period rounded to whole ms in the
    // upper bits, 1 in the low byte.
    static int32_t MakeResult(double periodMs);
    static bool IsBeatResult(int32_t result) { return (result & 0xFF) != 0; }
    static int ResultPeriod(int32_t result) { return result / 65536; }
    // The tempo a result stands for: 120000 / its period folded into
    // [90, 180) (Decision::FoldTempo). Results without a period give 0.
    static float ResultTempo(int32_t result);

    // The next buffer that any tracker processes is taken as the first of the
    // run, which is never resynchronised. Armed when the program starts.
    static void MarkRunStart();

    double GetSampleRate() const { return m_sampleRate; }
    double GetBaseFrequency() const { return m_baseFrequency; }
    int GetSamplesPerBuffer() const { return m_samplesPerBuffer; }
    int GetDecimation() const { return m_decimation; }
    double GetExpectedGap() const { return m_expectedGap; }
    double GetGap() const { return m_gap; }
    double GetPeriod() const { return m_period; }
    double GetLastBeatTime() const { return m_lastBeatTime; }
    int32_t GetLastTime() const { return m_lastTime; }
    int GetBandCount() const { return static_cast<int>(m_bands.size()); }
    const AudioChannel* GetBand(int index) const { return m_bands[index].get(); }
    const Decision* GetDecision() const { return m_decision.get(); }

private:
    // The arriving-late or early correction, in ms, applied to every ring.
    void Resync(double milliseconds);

    std::vector<std::unique_ptr<AudioChannel>> m_bands;
    std::unique_ptr<Decision> m_decision;
    std::vector<double> m_input;
    std::vector<double> m_decimated;
    double m_sampleRate = 44100.0;
    double m_baseFrequency = 300.0;
    int m_samplesPerBuffer = 0;
    int m_decimation = 4;
    int32_t m_lastTime = 0;
    double m_lastBeatTime = 0.0;
    double m_period = 0.0;
    double m_gap = 0.0;
    double m_expectedGap = 0.0;
};
