// A MIDI output port (platform/midi) as a MIDI output device. A send on a
// closed device reaches the platform with no handle and is dropped with a
// line in the debug trace; the caller is not told.
#pragma once

#include "control/midi/MidiOutDevice.h"
#include "platform/midi/Midi.h"

class W32MidiOutDevice : public MidiOutDevice {
public:
    explicit W32MidiOutDevice(const std::wstring& name) : MidiOutDevice(name) {}
    ~W32MidiOutDevice() override;

    // Opens the output port whose name equals the device's name exactly.
    bool Open() override;
    void Close() override;
    bool Enable() override;
    void Disable() override { m_enabled = false; }
    bool IsEnabled() const { return m_enabled; }
    void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void SendRaw(const std::uint8_t* bytes, int length) override;
    void SendSysEx(const std::uint8_t header[5], const std::uint8_t* payload, int length) override;

private:
    // Prepares, sends and releases one long message; the platform's result of preparing.
    midi::Result SendLong(const std::uint8_t* bytes, int length);

    midi::OutputPort* m_handle = nullptr;
    bool m_enabled = false; // kept for the callers; sends do not consult it
    std::uint8_t m_buffer[kSysExBufferSize] = {};
    midi::LongBuffer m_header;
};
