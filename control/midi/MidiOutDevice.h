// A MIDI output port: short messages, raw byte strings and system-exclusive
// messages built from a five-byte header and a payload. Sends are
// synchronous and run on the user-interface thread; one long message at a
// time per device.
#pragma once

#include <cstdint>
#include <string>

class MidiOutDevice {
public:
    explicit MidiOutDevice(const std::wstring& name) : m_name(name) {}
    MidiOutDevice(const MidiOutDevice&) = delete;
    MidiOutDevice& operator=(const MidiOutDevice&) = delete;
    virtual ~MidiOutDevice() = default;

    // The port's name as the platform reports it.
    virtual const std::wstring& GetName() const { return m_name; }
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool Enable() = 0;
    virtual void Disable() = 0;
    virtual void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    virtual void SendRaw(const std::uint8_t* bytes, int length) = 0;
    // F0, the header, the payload, F7; a payload over kMaxSysExPayload bytes is refused.
    virtual void SendSysEx(const std::uint8_t header[5], const std::uint8_t* payload, int length) = 0;

    // The universal identity request to every device: F0 7E 7F 06 01 F7.
    void SendIdentityRequest();

    static constexpr int kSysExBufferSize = 256;
    static constexpr int kMaxSysExPayload = kSysExBufferSize - 7;

private:
    std::wstring m_name;
};
