/*
 * Captures sound through a single buffer that travels between this object and the device. Open
 * prepares and queues it, Start lets the device fill it, and each Data message leads to OnData,
 * which copies, queues again, filters and notifies. The m_running flag gates that path: Start sets
 * it before the device runs, Stop and Close clear it before they touch the device. The buffers are
 * released by the Close message in the callback, not in Close itself.
 */
#include "control/audio/W32AudioInput.h"

#include "core/Trace.h"

#include <cstring>

using namespace platform_audio;

namespace {

void WaveInLineToTrace(const char* line) { TraceDebugNarrow("%s", line); }

} // namespace

void RouteWaveInToTrace() { WaveInSetDebugSink(&WaveInLineToTrace); }

W32AudioInput::W32AudioInput(unsigned deviceId) : m_deviceId(deviceId) {}

W32AudioInput::~W32AudioInput()
{
    if (m_handle)
        Close();
}

bool W32AudioInput::Open(const AudioFormat& format)
{
    if (m_handle)
        Close();
    m_sampleRate = format.sampleRate;
    m_bitsPerSample = format.bitsPerSample;
    m_channels = format.channels;
    m_bufferSize = kBufferBytes;

    // Channels and bits per sample go into 16-bit fields, so larger values are refused instead of
    // being cut by the casts.
    if (format.sampleRate <= 0 || format.channels <= 0 || format.channels > 0xFFFF || format.bitsPerSample <= 0 ||
        format.bitsPerSample > 0xFFFF)
        return false;
    m_format.channels = static_cast<std::uint16_t>(format.channels);
    m_format.samplesPerSecond = static_cast<std::uint32_t>(format.sampleRate);
    m_format.bitsPerSample = static_cast<std::uint16_t>(format.bitsPerSample);
    // Bytes per sample frame: two channels of 16 bits make 4, which at 44 100 Hz is 176 400 bytes
    // per second.
    m_format.blockAlign = static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
    m_format.averageBytesPerSecond = m_format.samplesPerSecond * m_format.blockAlign;

    RouteWaveInToTrace();
    if (WaveInOpen(&m_handle, m_deviceId, m_format, &W32AudioInput::WaveInCallback, this) != WaveInResult::Ok) {
        m_handle = nullptr;
        return false;
    }
    m_captureBuffer.assign(kBufferBytes, 0);
    m_work.assign(kBufferBytes, 0);
    m_header = WaveInHeader{};
    m_header.data = m_captureBuffer.data();
    m_header.bufferLength = kBufferBytes;
    m_header.loops = 1;
    m_lastByteCount = 0;
    return WaveInPrepareHeader(m_handle, &m_header) == WaveInResult::Ok &&
           WaveInAddBuffer(m_handle, &m_header) == WaveInResult::Ok;
}

bool W32AudioInput::Start()
{
    if (!m_handle)
        return false;
    // A stop hands the buffer back; a later start queues it again.
    if (!(m_header.flags & kWaveHeaderQueued) && WaveInAddBuffer(m_handle, &m_header) != WaveInResult::Ok)
        return false;
    // Set before the device starts: a callback that found it false would return without queuing
    // the only buffer again, and capture would stall.
    m_running.store(true);
    if (WaveInStart(m_handle) != WaveInResult::Ok) {
        m_running.store(false);
        return false;
    }
    return true;
}

bool W32AudioInput::Stop()
{
    // Cleared before the reset hands the buffer back; otherwise OnData would process that buffer
    // and queue it again.
    m_running.store(false);
    if (!m_handle || WaveInStop(m_handle) != WaveInResult::Ok)
        return false;
    WaveInReset(m_handle);
    return true;
}

void W32AudioInput::Close()
{
    if (!m_handle)
        return;
    m_running.store(false);
    WaveInClose(m_handle);
    m_handle = nullptr;
}

void W32AudioInput::WaveInCallback(WaveIn*, WaveInMessage message, void* instance, WaveInHeader* header)
{
    auto* self = static_cast<W32AudioInput*>(instance);
    if (message == WaveInMessage::Close) {
        self->m_captureBuffer = {};
        self->m_work = {};
        self->m_header = WaveInHeader{};
        return;
    }
    if (!self->m_running.load())
        return;
    if (message == WaveInMessage::Data)
        self->OnData(header);
}

void W32AudioInput::OnData(WaveInHeader* header)
{
    const std::uint32_t bytes = header->bytesRecorded <= m_work.size() ? header->bytesRecorded : m_work.size();
    m_lastByteCount = bytes;
    std::memcpy(m_work.data(), header->data, bytes);
    // From here the device may refill the header and its data, so the code below uses only bytes
    // and m_work.
    WaveInAddBuffer(m_handle, header);

    if (m_bitsPerSample == 16) {
        // The work buffer holds whole samples; copy out to stay clear of alignment rules.
        std::int16_t samples[kBufferBytes / 2];
        const std::size_t count = bytes / 2;
        std::memcpy(samples, m_work.data(), count * 2);
        FilterSamples(samples, count);
        std::memcpy(m_work.data(), samples, count * 2);
    }
    // A partly filled buffer goes out with its real byte count; the analyser ignores it unless
    // that is a power of two.
    AudioBuffer buffer(static_cast<std::int32_t>(bytes), m_work.data());
    NotifyBuffer(buffer);
}
