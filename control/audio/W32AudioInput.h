// The audio input over the platform's wave input: one capture buffer of
// 1 024 bytes queued to the device, handed back filled on the device's
// capture thread. The filled bytes are copied into a work buffer and the
// capture buffer is queued again at once, so the device never writes the
// samples that the filter and the observers are working on.
#pragma once

#include "control/audio/AudioInput.h"

#include "platform/audio/WaveIn.h"

#include <atomic>
#include <vector>

class W32AudioInput : public AudioInput {
public:
    explicit W32AudioInput(unsigned deviceId = platform_audio::kWaveMapper);
    ~W32AudioInput() override;

    bool Open(const AudioFormat& format) override;
    void Close() override;
    bool Start() override;
    // Returns once no capture callback runs; the buffer that the reset hands
    // back is not processed.
    bool Stop() override;

    bool IsOpen() const { return m_handle != nullptr; }
    bool IsRunning() const { return m_running.load(); }
    bool HasCaptureBuffer() const { return !m_captureBuffer.empty(); }

    static constexpr std::int32_t kBufferBytes = 1024;

private:
    static void WaveInCallback(platform_audio::WaveIn* device, platform_audio::WaveInMessage message, void* instance,
                               platform_audio::WaveInHeader* header);
    void OnData(platform_audio::WaveInHeader* header);

    unsigned m_deviceId;
    platform_audio::WaveIn* m_handle = nullptr;
    platform_audio::WaveInFormat m_format;
    std::vector<std::uint8_t> m_captureBuffer;
    platform_audio::WaveInHeader m_header;
    std::vector<std::uint8_t> m_work; // the samples being filtered and observed
    std::uint32_t m_lastByteCount = 0;
    std::atomic<bool> m_running{false};
};

// Sends the wave input's own notes (and alsa-lib's) to the debug trace.
void RouteWaveInToTrace();
