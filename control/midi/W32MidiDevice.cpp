#include "control/midi/W32MidiDevice.h"

#include "core/Trace.h"

#include <wx/string.h>

namespace {
// Closing and unpreparing are retried while the port still holds buffers; after
// a reset it holds none, so a few tries are plenty.
constexpr int kRetries = 4;
} // namespace

std::wstring MidiPortName(const midi::PortCaps& port)
{
    return wxString::FromUTF8(port.name.c_str()).ToStdWstring();
}

W32MidiDevice::W32MidiDevice(const std::wstring& name) : MidiDevice(name) {}

W32MidiDevice::~W32MidiDevice()
{
    // A device destroyed while started would keep its buffers queued and lose them.
    Stop();
    Close();
}

bool W32MidiDevice::Open()
{
    Close();
    for (const midi::PortCaps& port : midi::ListInputs()) {
        if (MidiPortName(port) == GetName())
            return midi::OpenInput(port, this, &m_handle) == midi::kOk;
    }
    return false;
}

void W32MidiDevice::Close()
{
    if (!m_handle)
        return;
    midi::ResetInput(m_handle);
    for (int i = 0; i < kRetries && midi::CloseInput(m_handle) == midi::kStillPlaying; ++i)
        midi::ResetInput(m_handle);
    m_handle = nullptr;
}

bool W32MidiDevice::Start()
{
    if (!m_handle)
        return false;
    if (IsAvailable())
        return true; // already running: its buffers are queued
    for (midi::LongBuffer& buffer : m_buffers) {
        buffer = midi::LongBuffer{new std::uint8_t[kSysExBufferSize], kSysExBufferSize};
        midi::PrepareInputBuffer(m_handle, &buffer);
        midi::AddInputBuffer(m_handle, &buffer);
    }
    m_damaged = 0;
    // Started before input runs, so the first replies already go back into the queue.
    SetStarted(true);
    if (midi::StartInput(m_handle) != midi::kOk) {
        SetStarted(false);
        midi::ResetInput(m_handle);
        FreeBuffers();
        return false;
    }
    return true;
}

void W32MidiDevice::Stop()
{
    ClearReceptors();
    if (!IsAvailable())
        return;
    // Cleared first, so a buffer that comes back during the stop is not queued again.
    SetStarted(false);
    midi::StopInput(m_handle);
    midi::ResetInput(m_handle);
    FreeBuffers();
    if (m_damaged > 1)
        TraceLog(L"MIDI input %ls dropped %d damaged messages", GetName(), m_damaged.load());
}

void W32MidiDevice::FreeBuffers()
{
    for (midi::LongBuffer& buffer : m_buffers) {
        if (!buffer.data)
            continue;
        for (int i = 0; i < kRetries && midi::UnprepareInputBuffer(m_handle, &buffer) == midi::kStillPlaying; ++i)
            midi::ResetInput(m_handle);
        delete[] buffer.data;
        buffer = midi::LongBuffer{};
    }
}

void W32MidiDevice::OnData(std::uint32_t message)
{
    PushEvent(new MidiEvent{std::uint8_t(message & 0xFF), std::uint8_t((message >> 8) & 0xFF),
                            std::uint8_t((message >> 16) & 0xFF)});
}

void W32MidiDevice::OnLongData(midi::LongBuffer* buffer)
{
    if (buffer->recorded > 0)
        DispatchSysEx(buffer->data, int(buffer->recorded));
    Requeue(buffer);
}

void W32MidiDevice::OnLongError(midi::LongBuffer* buffer)
{
    if (m_damaged.fetch_add(1) == 0)
        TraceLog(L"MIDI input %ls dropped a system-exclusive message that was cut short or longer than %d bytes",
                 GetName(), int(kSysExBufferSize));
    Requeue(buffer);
}

void W32MidiDevice::OnError(std::uint32_t partial)
{
    if (m_damaged.fetch_add(1) == 0)
        TraceLog(L"MIDI input %ls dropped bytes that make no message (%06X)", GetName(), partial);
}

void W32MidiDevice::Requeue(midi::LongBuffer* buffer)
{
    if (!IsAvailable())
        return;
    midi::UnprepareInputBuffer(m_handle, buffer);
    midi::PrepareInputBuffer(m_handle, buffer);
    midi::AddInputBuffer(m_handle, buffer);
}
