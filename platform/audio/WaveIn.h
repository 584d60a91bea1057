// The wave input the audio code was written against: a device opened for one
// PCM format, buffers queued by the caller and handed back filled, one at a
// time and in turn, to a callback on the device's own capture thread.
//
// Contract:
// - Open, Start, Stop, Reset and Close are called on one thread (the owner's),
//   never from inside the callback. AddBuffer may also be called from inside
//   the callback, which is how capture goes on.
// - The callback runs on the capture thread for Data messages while the device
//   is started, on the owner's thread for the buffers that Reset hands back and
//   for the Open and Close messages. It must not block.
// - Stop returns only after the capture thread has ended: when it returns no
//   Data callback is running or will run until the next Start.
// - When a captured buffer finds no queued buffer its bytes are dropped, as a
//   real device overruns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform_audio {

// The device identifier that stands for the system's default capture device.
constexpr unsigned kWaveMapper = 0xFFFFFFFFu;

enum class WaveInResult { Ok = 0, BadDevice, BadFormat, NotOpen, StillPlaying, Failed };

enum class WaveInMessage { Open, Close, Data };

struct WaveInFormat {
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 44100;
    std::uint32_t averageBytesPerSecond = 88200;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
};

// Header flags.
constexpr std::uint32_t kWaveHeaderDone = 1;
constexpr std::uint32_t kWaveHeaderPrepared = 2;
constexpr std::uint32_t kWaveHeaderQueued = 16;

// One capture buffer; the memory belongs to the caller and stays valid until
// the device hands it back (a Data message or Reset).
struct WaveInHeader {
    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uint32_t flags = 0;
    std::uint32_t loops = 0;
};

class WaveIn;
using WaveInProc = void (*)(WaveIn* device, WaveInMessage message, void* instance, WaveInHeader* header);

// Number of capture devices: 1 when the selected capture device (see
// CaptureSelection.h) can be opened, else 0.
unsigned WaveInGetDeviceCount();

// Opens the selected device; *device is null unless the result is Ok. The
// Open message is sent before this returns.
WaveInResult WaveInOpen(WaveIn** device, unsigned deviceId, const WaveInFormat& format, WaveInProc callback,
                        void* instance);

WaveInResult WaveInPrepareHeader(WaveIn* device, WaveInHeader* header);
WaveInResult WaveInUnprepareHeader(WaveIn* device, WaveInHeader* header);
WaveInResult WaveInAddBuffer(WaveIn* device, WaveInHeader* header);
WaveInResult WaveInStart(WaveIn* device);
WaveInResult WaveInStop(WaveIn* device);
// Stops capture and hands every queued buffer back, marked done.
WaveInResult WaveInReset(WaveIn* device);
// Stops, hands queued buffers back, sends Close and frees the device.
WaveInResult WaveInClose(WaveIn* device);

// Buffers captured while no buffer was queued (dropped), for tests and traces.
unsigned WaveInDroppedBuffers(WaveIn* device);

// Receives alsa-lib's own error prints and the stand-in's own notes (one
// finished line each, from any thread). Without a sink they are discarded,
// never printed to the terminal.
using WaveInDebugSink = void (*)(const char* line);
void WaveInSetDebugSink(WaveInDebugSink sink);
void WaveInDebug(const char* line);

} // namespace platform_audio
