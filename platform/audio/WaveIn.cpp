/*
 * Records sound from a capture backend into buffers the owner queues, and hands each back through
 * a callback. WaveInOpen creates the device, WaveInStart runs a thread that reads the backend into
 * a staging area, and each read fills the next queued header. Headers must be prepared before they
 * are queued, and belong to the device until their done flag is set. Stopping joins the thread and
 * leaves the queue as it is; resetting also returns the queued headers empty, and closing resets
 * before it frees the device.
 */
#include "platform/audio/WaveIn.h"

#include "platform/audio/CaptureBackend.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform_audio {

class WaveIn {
public:
    WaveInFormat format;
    WaveInProc callback = nullptr;
    void* instance = nullptr;
    std::unique_ptr<CaptureBackend> backend;

    std::mutex queueMutex;
    // Holds the owner's pointers, oldest first; header and data must stay alive until they are
    // delivered.
    std::deque<WaveInHeader*> queue;
    // Bytes per capture read: the length of the buffers the owner queues.
    std::atomic<std::uint32_t> readBytes{0};

    std::atomic<bool> stop{false};
    std::thread thread;
    // Changed only by the start and stop calls. It stays true when the capture thread ends by
    // itself after a failure, so that StopCapture still joins it.
    bool started = false;
    std::atomic<unsigned> dropped{0};

    WaveInHeader* TakeQueued()
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (queue.empty())
            return nullptr;
        WaveInHeader* header = queue.front();
        queue.pop_front();
        return header;
    }

    void Deliver(WaveInHeader* header, std::uint32_t bytes)
    {
        header->bytesRecorded = bytes;
        // The flags change before the callback runs, so the callback can queue the same header
        // again at once.
        header->flags = (header->flags & ~kWaveHeaderQueued) | kWaveHeaderDone;
        callback(this, WaveInMessage::Data, instance, header);
    }

    void CaptureLoop()
    {
        std::vector<std::uint8_t> staging;
        while (!stop.load()) {
            // Read afresh each time round, so a newly queued buffer length takes effect with the
            // next read.
            const std::uint32_t bytes = readBytes.load();
            staging.resize(bytes);
            if (!backend->Read(staging.data(), bytes, stop)) {
                if (!stop.load())
                    WaveInDebug("wave input: the capture device failed, capture ends");
                return;
            }
            if (stop.load())
                return;
            // The header is taken only after the read, so one queued while the read was waiting
            // can still receive its sound.
            WaveInHeader* header = TakeQueued();
            if (!header) {
                // The read sound is discarded and reading goes on, which keeps the device's timing
                // running while the owner has nothing queued.
                dropped.fetch_add(1);
                continue;
            }
            // The read length follows the buffer queued last, and this one may be shorter: a
            // 1000-byte buffer gets the first 1000 of 2000 bytes and the rest is lost.
            const std::uint32_t n = std::min(bytes, header->bufferLength);
            std::memcpy(header->data, staging.data(), n);
            Deliver(header, n);
        }
    }

    void StopCapture()
    {
        if (!started)
            return;
        // The order matters: the flag is set before the interrupt so that a woken read finds it,
        // and the thread is joined before the backend stops so that no read is still running then.
        stop.store(true);
        backend->Interrupt();
        thread.join();
        backend->Stop();
        started = false;
    }
};

namespace {

std::atomic<WaveInDebugSink> g_debugSink{nullptr};

// The blockAlign test also rules out 0, which WholeFrames divides by; 16-bit stereo must give 4.
bool ValidFormat(const WaveInFormat& f)
{
    return (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 && f.channels <= 8 &&
           f.samplesPerSecond >= 1000 && f.samplesPerSecond <= 384000 &&
           f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// Rounds down to whole frames: 1023 bytes at 4 a frame give 1020, and fewer than 4 give 0.
std::uint32_t WholeFrames(std::uint32_t bytes, std::uint16_t blockAlign)
{
    return bytes - bytes % blockAlign;
}

} // namespace

void WaveInSetDebugSink(WaveInDebugSink sink) { g_debugSink.store(sink); }

void WaveInDebug(const char* line)
{
    // Loaded once, so the pointer tested is the one called even if another thread changes the sink
    // in between. The capture thread calls this too, so a sink must cope with that.
    if (WaveInDebugSink sink = g_debugSink.load())
        sink(line);
}

bool ProbeCapture(const CaptureSelection& selection)
{
    switch (selection.kind) {
    case CaptureSelection::Kind::None:
        return false;
    case CaptureSelection::Kind::Alsa:
        return ProbeAlsaCapture(selection.alsaName);
    default: {
        if (selection.refuseOpen)
            return false;
        WaveInFormat format;
        auto backend = CreateSimulatedCapture(selection);
        // A trial open, so for a WAV selection the whole file is read and decoded on each probe.
        const bool ok = backend && backend->Open(format);
        if (ok)
            backend->Close();
        return ok;
    }
    }
}

std::unique_ptr<CaptureBackend> CreateCaptureBackend(const CaptureSelection& selection)
{
    switch (selection.kind) {
    case CaptureSelection::Kind::None:
        return nullptr;
    case CaptureSelection::Kind::Alsa:
        return CreateAlsaCapture(selection.alsaName);
    default:
        return CreateSimulatedCapture(selection);
    }
}

// Probes the current selection on each call, so the answer can change between calls.
unsigned WaveInGetDeviceCount() { return ProbeCapture(GetCaptureSelection()) ? 1 : 0; }

WaveInResult WaveInOpen(WaveIn** device, unsigned deviceId, const WaveInFormat& format, WaveInProc callback,
                        void* instance)
{
    if (!device)
        return WaveInResult::Failed;
    *device = nullptr;
    if (deviceId != kWaveMapper && deviceId != 0)
        return WaveInResult::BadDevice;
    // A missing callback is reported as a bad format too.
    if (!ValidFormat(format) || !callback)
        return WaveInResult::BadFormat;
    auto backend = CreateCaptureBackend(GetCaptureSelection());
    if (!backend || !backend->Open(format))
        return WaveInResult::BadDevice;

    // Owned by the caller through the handle until WaveInClose deletes it.
    auto* d = new WaveIn;
    d->format = format;
    d->callback = callback;
    d->instance = instance;
    d->backend = std::move(backend);
    // Until the owner queues buffers, reads are about 11.6 ms of audio.
    d->readBytes = std::max<std::uint32_t>(WholeFrames(1024, format.blockAlign), format.blockAlign);
    *device = d;
    // Comes after the handle is stored, so the callback can already use it.
    callback(d, WaveInMessage::Open, instance, nullptr);
    return WaveInResult::Ok;
}

WaveInResult WaveInPrepareHeader(WaveIn* device, WaveInHeader* header)
{
    if (!device)
        return WaveInResult::NotOpen;
    if (!header || !header->data)
        return WaveInResult::Failed;
    header->flags |= kWaveHeaderPrepared;
    return WaveInResult::Ok;
}

WaveInResult WaveInUnprepareHeader(WaveIn* device, WaveInHeader* header)
{
    if (!device)
        return WaveInResult::NotOpen;
    if (!header)
        return WaveInResult::Failed;
    // A queued header is still the device's; WaveInReset gives it back.
    if (header->flags & kWaveHeaderQueued)
        return WaveInResult::StillPlaying;
    header->flags &= ~kWaveHeaderPrepared;
    return WaveInResult::Ok;
}

WaveInResult WaveInAddBuffer(WaveIn* device, WaveInHeader* header)
{
    if (!device)
        return WaveInResult::NotOpen;
    if (!header || !(header->flags & kWaveHeaderPrepared) || (header->flags & kWaveHeaderQueued))
        return WaveInResult::Failed;
    const std::uint32_t bytes = WholeFrames(header->bufferLength, device->format.blockAlign);
    // A buffer shorter than one frame is refused, as it would make the capture reads 0 bytes long.
    if (bytes == 0)
        return WaveInResult::Failed;
    header->bytesRecorded = 0;
    // Marked before it enters the queue, because the capture thread may take and deliver it
    // straight away, and a later write would undo its done flag.
    header->flags = (header->flags & ~kWaveHeaderDone) | kWaveHeaderQueued;
    {
        std::lock_guard<std::mutex> lock(device->queueMutex);
        device->queue.push_back(header);
    }
    device->readBytes.store(bytes);
    return WaveInResult::Ok;
}

WaveInResult WaveInStart(WaveIn* device)
{
    if (!device)
        return WaveInResult::NotOpen;
    if (device->started)
        return WaveInResult::Ok;
    if (!device->backend->Start())
        return WaveInResult::Failed;
    // Cleared before the thread starts; a flag left over from the last stop would end the loop at
    // once.
    device->stop.store(false);
    try {
        device->thread = std::thread([device] { device->CaptureLoop(); });
    } catch (const std::system_error&) {
        // Undoes the backend's start, since StopCapture does nothing while started is false.
        device->backend->Stop();
        return WaveInResult::Failed;
    }
    device->started = true;
    return WaveInResult::Ok;
}

WaveInResult WaveInStop(WaveIn* device)
{
    if (!device)
        return WaveInResult::NotOpen;
    device->StopCapture();
    return WaveInResult::Ok;
}

WaveInResult WaveInReset(WaveIn* device)
{
    if (!device)
        return WaveInResult::NotOpen;
    device->StopCapture();
    // With the capture thread joined, the rest of the queue comes back in order on the caller's
    // thread, each with 0 bytes recorded.
    while (WaveInHeader* header = device->TakeQueued())
        device->Deliver(header, 0);
    return WaveInResult::Ok;
}

WaveInResult WaveInClose(WaveIn* device)
{
    if (!device)
        return WaveInResult::NotOpen;
    WaveInReset(device);
    device->backend->Close();
    // Sent while the device still exists; the handle is invalid once this function returns.
    device->callback(device, WaveInMessage::Close, device->instance, nullptr);
    delete device;
    return WaveInResult::Ok;
}

unsigned WaveInDroppedBuffers(WaveIn* device) { return device ? device->dropped.load() : 0; }

} // namespace platform_audio
