// An audio source that tests feed by hand, on whatever thread they like.
#pragma once

#include "control/AudioSource.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Wraps the given bytes in an AudioBuffer and passes it to NotifyBuffer on the calling thread,
// whether or not Open or Start came first.
class FakeAudioSource : public AudioSource {
public:
    explicit FakeAudioSource(int bitsPerSample = 16) { m_bitsPerSample = bitsPerSample; }
    bool Open(const AudioFormat& format) override
    {
        m_bitsPerSample = format.bitsPerSample;
        return true;
    }
    void Close() override {}
    bool Start() override { return true; }
    bool Stop() override { return true; }

    void Deliver(std::vector<std::uint8_t> bytes)
    {
        AudioBuffer buffer(std::int32_t(bytes.size()), bytes.data());
        NotifyBuffer(buffer);
    }
    void Deliver(const std::vector<std::int16_t>& samples)
    {
        // Each sample takes two bytes in the machine's own byte order, so 3 samples give 6 bytes.
        std::vector<std::uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        Deliver(std::move(bytes));
    }
};
