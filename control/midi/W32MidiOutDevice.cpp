/*
 * Sends MIDI through a platform output port found by the device's name. Short messages are packed
 * into one integer and go straight out; raw bytes and framed system-exclusive messages both pass
 * through SendLong, which prepares, sends and releases a buffer before it returns. All of them use
 * the handle that Open sets and Close clears.
 */
#include "control/midi/W32MidiOutDevice.h"

#include "control/midi/W32MidiDevice.h"
#include "core/Trace.h"

#include <cstring>

namespace {
// Sends are synchronous, so the platform hands a buffer back at once; the
// retries only guard against a back end that is slower to let go.
constexpr int kRetries = 4;
} // namespace

W32MidiOutDevice::~W32MidiOutDevice()
{
    Close();
}

bool W32MidiOutDevice::Open()
{
    // Releases a port still held from an earlier Open, whose handle would otherwise be overwritten
    // and lost.
    Close();
    m_enabled = false;
    for (const midi::PortCaps& port : midi::ListOutputs()) {
        if (MidiPortName(port) == GetName())
            return midi::OpenOutput(port, &m_handle) == midi::kOk;
    }
    return false;
}

void W32MidiOutDevice::Close()
{
    if (m_handle)
        midi::CloseOutput(m_handle);
    m_handle = nullptr;
}

bool W32MidiOutDevice::Enable()
{
    m_enabled = true;
    return true;
}

void W32MidiOutDevice::SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (m_handle)
        midi::SendShortMessage(m_handle, std::uint32_t(status) | std::uint32_t(data1) << 8 | std::uint32_t(data2) << 16);
}

midi::Result W32MidiOutDevice::SendLong(const std::uint8_t* bytes, int length)
{
    // A negative length becomes 0, since the cast to size_t would turn it into a huge size.
    m_header = midi::LongBuffer{const_cast<std::uint8_t*>(bytes), length > 0 ? std::size_t(length) : 0};
    const midi::Result prepared = midi::PrepareOutputBuffer(m_handle, &m_header);
    if (prepared != midi::kOk)
        return prepared;
    midi::SendLongMessage(m_handle, &m_header);
    // The body is empty because the condition does the work: it unprepares until the answer is no
    // longer kStillPlaying, at most four times.
    for (int i = 0; i < kRetries && midi::UnprepareOutputBuffer(m_handle, &m_header) == midi::kStillPlaying; ++i) {
    }
    return midi::kOk;
}

void W32MidiOutDevice::SendRaw(const std::uint8_t* bytes, int length)
{
    switch (SendLong(bytes, length)) {
    case midi::kInvalidHandle: TraceDebug(L"Got invalid handle"); break;
    case midi::kNoMemory: TraceDebug(L"Got no mem"); break;
    case midi::kInvalidParam: TraceDebug(L"Got invalid param"); break;
    default: break;
    }
}

void W32MidiOutDevice::SendSysEx(const std::uint8_t header[5], const std::uint8_t* payload, int length)
{
    if (length < 0 || length > kMaxSysExPayload) {
        TraceDebug(L"Sysex payload of %d bytes refused: at most %d fit", length, kMaxSysExPayload);
        return;
    }
    try {
        m_buffer[0] = 0xF0;
        std::memcpy(m_buffer + 1, header, 5);
        if (length > 0)
            std::memcpy(m_buffer + 6, payload, std::size_t(length));
        // The frame adds 7 bytes to the payload: with length 3 the end byte lands at index 9 and
        // 10 bytes are sent.
        m_buffer[6 + length] = 0xF7;
        switch (const midi::Result result = SendLong(m_buffer, length + 7)) {
        case midi::kOk: break;
        case midi::kInvalidHandle: TraceDebug(L"Got MIDI error: invalid handle"); break;
        case midi::kNoMemory: TraceDebug(L"Got MIDI error: no mem"); break;
        case midi::kInvalidParam: TraceDebug(L"Got MIDI error: invalid param"); break;
        default: TraceDebug(L"Got MIDI error: %d", int(result)); break;
        }
    } catch (...) {
        TraceDebug(L"Exception sending Sysex msg len:%d", length);
    }
}
