// Captured audio and its format. An AudioSource hands every captured buffer
// to its observers on the audio thread, as an AudioBuffer record that is
// valid only during the notification.
//
// Contract:
//   - Open, Start, Stop and Close run on the user-interface thread; Stop
//     returns only when no notification is running any more.
//   - Observers run on the audio thread, inside the capture callback; they
//     copy what they need and must not block.
//   - Observers attach and detach through this class's AddObserver and
//     RemoveObserver, which may be called while capture runs: they wait for
//     a running notification to end, so that once RemoveObserver has
//     returned the observer is never called again.
#pragma once

#include "core/Observable.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct AudioFormat {
    std::int32_t sampleRate = 44100;
    std::int32_t bitsPerSample = 16;
    std::int32_t channels = 1;
};

class AudioBuffer : public ObservableData {
public:
    AudioBuffer(std::int32_t byteCount, std::uint8_t* samples) : m_byteCount(byteCount), m_samples(samples) {}
    std::int32_t GetByteCount() const { return m_byteCount; }
    std::uint8_t* GetSamples() const { return m_samples; }

private:
    std::int32_t m_byteCount;
    std::uint8_t* m_samples;
};

class AudioSource : public Observable {
public:
    AudioSource() = default;
    ~AudioSource() override = default;

    virtual bool Open(const AudioFormat& format) = 0;
    virtual void Close() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;

    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);

    std::int32_t GetSampleRate() const { return m_sampleRate; }
    std::int32_t GetBitsPerSample() const { return m_bitsPerSample; }
    std::int32_t GetChannels() const { return m_channels; }
    // Bytes per captured buffer; set by Open.
    std::int32_t GetBufferSize() const { return m_bufferSize; }
    const std::string& GetName() const { return m_name; }
    // Any thread: the capture callback reads the gain once per buffer.
    float GetGain() const { return m_gain.load(std::memory_order_relaxed); }
    void SetGain(float gain) { m_gain.store(gain, std::memory_order_relaxed); }

protected:
    // Audio thread: marks the source changed and tells every observer.
    void NotifyBuffer(AudioBuffer& buffer);

    std::int32_t m_sampleRate = 44100;
    std::int32_t m_bitsPerSample = 16;
    std::int32_t m_channels = 2;
    std::int32_t m_bufferSize = 0;
    std::string m_name;
    std::atomic<float> m_gain{1.0f};

private:
    std::mutex m_observerMutex; // observer list against the audio thread's notification
};
