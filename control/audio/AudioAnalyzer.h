// The audio family: the audio inputs, their enumerator, the FFT and the
// analyser that turns captured sound into controller channels. It uses the top
// of control/ (Channel, ControllerSource, AudioSource) and core/.

// The audio analyser: turns the latest captured buffer into a spectrum of
// bytes, a waveform, and the five channels "volume", "bass", "mid", "high"
// and "basspulse".
//
// Threads:
//   - OnAudio runs on the audio thread and only copies the buffer.
//   - Analyze, GetChannel and every channel notification run on the
//     user-interface thread, once per tick (through AudioControllerSource).
//   - GetWaveform and GetSpectrum may be called from any thread (effects and
//     generators read them on the render thread). They copy the data out
//     under the analyser's lock into the caller's vector, which is resized to
//     fit, so no reader ever sees an array reallocated under it; a reader that
//     keeps its vector allocates nothing once it has the size.
// Lock order: an audio source's observer lock, then the analyser's lock.
#pragma once

#include "control/AudioSource.h"
#include "control/Channel.h"
#include "core/Observable.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class AudioAnalyzer : public Observer, public T_Singleton<AudioAnalyzer> {
public:
    ~AudioAnalyzer() override;

    // Observes source instead of the previous one; false (observing nothing)
    // for a null source.
    bool SetAudioSource(AudioSource* source);
    void DetachAudioSource();

    // Audio thread: keeps a copy of a 16-bit buffer whose size is a power of two.
    void OnAudio(AudioSource* source, const AudioBuffer& buffer);
    void Update(Observable* source, ObservableData* data) override;

    bool GetWaveform(std::vector<std::uint8_t>& data, int& byteCount, int& bitsPerSample);
    bool GetSpectrum(std::vector<std::uint8_t>& data, int& count);

    // "volume", "bass", "mid", "high", "basspulse" (case-sensitive), else null.
    Channel* GetChannel(const std::wstring& name);

    // One analysis step at the program clock's current time.
    void Analyze();
    // The same at a given program time in seconds.
    void AnalyzeAt(double now);

    float GetVolume() const { return m_volume; }
    float GetBass() const { return m_bass; }
    float GetMid() const { return m_mid; }
    float GetHigh() const { return m_high; }
    float GetBassPulse() const { return m_basspulse; }

    // The bands of an N-value spectrum, as [start, end) pairs.
    static std::vector<std::pair<int, int>> MakeBands(int n);

    static constexpr int kPulseHistory = 80;
    static constexpr double kPulseStep = 0.0025;

private:
    friend class T_Singleton<AudioAnalyzer>;
    AudioAnalyzer();

    void StepPulse(float volume);

    std::mutex m_mutex; // guards everything the audio thread and readers share, below
    AudioSource* m_source = nullptr;
    std::vector<std::uint8_t> m_copy;
    std::vector<std::uint8_t> m_spectrum; // N bytes; N = copy size / 16

    // User-interface thread only.
    std::vector<std::uint8_t> m_work;
    std::vector<std::uint8_t> m_nextSpectrum;
    std::vector<std::pair<int, int>> m_bands; // of the last spectrum length
    std::vector<float> m_frames, m_re, m_im, m_bandValues;
    float m_volume = 0, m_bass = 0, m_mid = 0, m_high = 0, m_basspulse = 0;
    Channel m_volumeChannel, m_bassChannel, m_midChannel, m_highChannel, m_basspulseChannel;
    std::array<float, kPulseHistory> m_pulseHistory{};
    double m_lastPulseTime = -1.0;
};
