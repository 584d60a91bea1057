// What follows an audio input once it runs: the beat detection, which the
// tempo service then follows, and the audio analyser, whose five channels
// ("audio:0:volume", "audio:0:bass", ...) are offered to the controller
// service. The program's tempo switcher attaches it to the first audio input
// at start-up; pavo-gen-render to the WAV file it plays.
//
// Contract: user-interface thread. The channels stay offered until the
// object goes, since mappings may name them after the input was detached.
#pragma once

#include <memory>

class AudioControllerSource;
class AudioSource;
class BeatDetection;

class AudioInputServices {
public:
    AudioInputServices();
    ~AudioInputServices();
    AudioInputServices(const AudioInputServices&) = delete;
    AudioInputServices& operator=(const AudioInputServices&) = delete;

    // Attaches the beat detection and the analyser to a started input and
    // offers the channels, logging each step and each refusal. False when
    // the analyser refused the input; a detection that cannot track it is
    // left out and the tempo service keeps its own tempo.
    bool Attach(AudioSource* input);
    // The detection released and deleted (which gives the tempo service its
    // own tempo back), the analyser detached from the input Attach gave it.
    // Before the input is closed; nothing when nothing is attached.
    void Detach();

    BeatDetection* GetBeatDetection() const { return m_beatDetection.get(); }

private:
    std::unique_ptr<BeatDetection> m_beatDetection;
    std::unique_ptr<AudioControllerSource> m_channels;
    bool m_analysing = false;
};
