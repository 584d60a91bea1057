// A MIDI input port (platform/midi) as a MIDI device. Short messages are
// queued for the tick; each system-exclusive message comes back in one of
// five 256-byte buffers, goes to the receptors and the buffer is queued
// again while the device is started.
//
// Damaged input (bytes that make no message, a system-exclusive message cut
// short or longer than a buffer) is dropped; the first such message after
// each Start is logged, and Stop logs how many there were in all.
#pragma once

#include "control/midi/MidiDevice.h"
#include "platform/midi/Midi.h"

#include <atomic>
#include <string>

// A port's UTF-8 name as the wide name its devices carry (independent of the
// string service, so the port lists can be read at any time).
std::wstring MidiPortName(const midi::PortCaps& port);

class W32MidiDevice : public MidiDevice, private midi::InputListener {
public:
    explicit W32MidiDevice(const std::wstring& name);
    ~W32MidiDevice() override;

    // Opens the input port whose name equals the device's name exactly.
    bool Open() override;
    void Close() override;
    bool Start() override;
    // Forgets the receptors, stops input and frees the buffers; no callback
    // of the port runs any more once it has returned.
    void Stop() override;

    static constexpr int kSysExBuffers = 5;
    static constexpr std::size_t kSysExBufferSize = 256;

private:
    void OnData(std::uint32_t message) override;
    void OnLongData(midi::LongBuffer* buffer) override;
    void OnLongError(midi::LongBuffer* buffer) override;
    void OnError(std::uint32_t partial) override;
    void Requeue(midi::LongBuffer* buffer);
    void FreeBuffers();

    midi::InputPort* m_handle = nullptr;
    midi::LongBuffer m_buffers[kSysExBuffers];
    std::atomic<int> m_damaged{0};
};
