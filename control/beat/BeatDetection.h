// The beat family: the tempo source that follows the music, its tracker, the
// filters and resonators it runs on each buffer. It uses the top of control/
// (AudioSource, TempoService, TempoSource) and core/.

// The tempo source that follows the music: it observes an audio input and
// tracks every captured buffer, on the audio thread, with a BeatTracker. The
// tempo it reports is folded into [90, 180) beats per minute and changes only
// on accepted beats (120 until the first); a beat is latched until the next
// timer tick takes it.
//
// Threads: SetAudioSource, ReleaseTracker and the destructor run on the
// user-interface thread, OnAudio on the audio thread; GetBPM, IsBeat and
// Update may be called from any thread (Update once per tick). The tempo and
// the beat flags are atomic values; the tracker is touched only inside the
// source's notification, and is replaced only after observing has stopped.
#pragma once

#include "control/AudioSource.h"
#include "control/beat/BeatTracker.h"
#include "control/TempoSource.h"
#include "core/Observable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class BeatDetection : public Observer, public TempoSource {
public:
    BeatDetection();
    BeatDetection(const BeatDetection&) = delete;
    BeatDetection& operator=(const BeatDetection&) = delete;
    ~BeatDetection() override;

    // Stops observing the previous source and deletes its tracker, then
    // tracks source. False for a null source, and for a source whose format
    // cannot be tracked (no buffer size yet, no whole sample, a rate too
    // low): no tracker is left and nothing is observed.
    bool SetAudioSource(AudioSource* source);
    // Stops observing the source, forgets it and deletes the tracker.
    void ReleaseTracker();

    // One captured buffer, at the program clock's time. Audio thread. A buffer
    // holding fewer than the samples per buffer that the source announced is
    // skipped.
    void OnAudio(AudioSource* source, AudioBuffer* buffer);
    // The same at a given time in ms.
    void OnAudioAt(const AudioBuffer& buffer, double timeMs);
    void Update(Observable* source, ObservableData* data) override;

    float GetBPM() override { return m_tempo.load(); }
    bool IsBeat() override { return m_tickBeat.load(); }
    // The beat pending since the previous tick becomes this tick's beat.
    bool Update() override;

    AudioSource* GetAudioSource() const { return m_source; }
    const BeatTracker* GetTracker() const { return m_tracker.get(); }

private:
    std::unique_ptr<BeatTracker> m_tracker;
    AudioSource* m_source = nullptr;
    std::vector<std::int16_t> m_samples; // the buffer being tracked, aligned
    std::atomic<bool> m_pendingBeat{false};
    std::atomic<bool> m_tickBeat{false};
    std::atomic<float> m_tempo{120.0f};
};
