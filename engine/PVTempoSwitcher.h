// The tempo switcher: at start-up it opens the first audio input for the
// beat detection (which the tempo service then follows) and the audio
// analyser, with the analyser's channels offered to the controller service;
// afterwards it turns presses of the tap button ("BPM_TAP") into a manual
// tempo.
//
// Tapping: a press less than 5 s after the previous one sets the tempo to 60
// over the gap and detaches the beat detection, so the tapped tempo holds. A
// first press, or one after a longer pause, only notes its time. Releasing
// the button more than 3 s after the press gives the tempo back to the beat
// detection.
//
// Contract: user-interface thread only; the tap channel's notifications come
// from the controller service's tick. Shutdown runs before the control room's
// shutdown (the tap channel belongs to it) and before the audio input
// enumerator is uninstalled (it owns the input); it may run twice, and after
// an Initialize that failed.
#pragma once

#include "control/AudioInputServices.h"
#include "core/Observable.h"
#include "core/Singleton.h"

#include <memory>
#include <optional>

class AudioInput;
class Channel;

class PVTempoSwitcher : public T_Singleton<PVTempoSwitcher>, public Observer {
public:
    ~PVTempoSwitcher() override;

    // Once at start-up, after the control room's set-up. False when there is
    // no audio input, it would not open or start, or the analyser refused it;
    // the tap button is observed in every case.
    bool Initialize();
    // Once per timer tick: the tempo service advances.
    void Tick();
    // The tap channel changed.
    void Update(Observable* source, ObservableData* data) override;
    void Shutdown();

    AudioInput* GetAudioInput() const { return m_audioInput; }
    BeatDetection* GetBeatDetection() const { return m_audioServices.GetBeatDetection(); }
    Channel* GetTapChannel() const { return m_tapChannel; }
    // Program-clock seconds; empty until the first press or release.
    std::optional<double> GetLastPress() const { return m_lastPress; }
    std::optional<double> GetLastRelease() const { return m_lastRelease; }

private:
    friend class T_Singleton<PVTempoSwitcher>;
    PVTempoSwitcher();

    // The audio half of Shutdown: input stopped, detection gone, analyser
    // detached, input closed.
    void ReleaseAudio();

    AudioInput* m_audioInput = nullptr; // owned by the enumerator; set only while open and started
    Channel* m_tapChannel = nullptr; // the control room's
    std::optional<double> m_lastPress;
    std::optional<double> m_lastRelease;
    // The detection, the analyser and their channels over the input; the
    // channels are kept to the end, since mappings may name them until the
    // control room has shut down.
    AudioInputServices m_audioServices;
};
