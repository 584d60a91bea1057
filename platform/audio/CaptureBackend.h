// What the shared wave-input code asks of a capture back end: open for a
// format, then fill whole buffers of captured bytes, blocking as a device
// does. Back ends only move bytes; the buffer queue, the capture thread and
// the callbacks are WaveIn.cpp's.
#pragma once

#include "platform/audio/CaptureSelection.h"
#include "platform/audio/WaveIn.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform_audio {

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    virtual bool Open(const WaveInFormat& format) = 0;
    // Called on the owner's thread before the capture thread starts.
    virtual bool Start() = 0;
    // Capture thread: fills bytes (a whole number of frames) with the next
    // captured audio. False when stop was set or the device failed.
    virtual bool Read(std::uint8_t* data, std::size_t bytes, const std::atomic<bool>& stop) = 0;
    // Owner's thread, after stop was set: wakes a Read that is waiting.
    virtual void Interrupt() = 0;
    // Owner's thread, after the capture thread has ended.
    virtual void Stop() = 0;
    virtual void Close() = 0;
};

// Whether the back end of a selection could be opened now, without opening it
// for capture longer than needed to find out.
bool ProbeCapture(const CaptureSelection& selection);

std::unique_ptr<CaptureBackend> CreateCaptureBackend(const CaptureSelection& selection);

std::unique_ptr<CaptureBackend> CreateAlsaCapture(const std::string& pcmName);
bool ProbeAlsaCapture(const std::string& pcmName);
std::unique_ptr<CaptureBackend> CreateSimulatedCapture(const CaptureSelection& selection);

} // namespace platform_audio
