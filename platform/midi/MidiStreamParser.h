// Splits a raw MIDI byte stream into the messages a port driver hands on:
// short messages (running status expanded, real-time bytes passed through at
// once, also inside a system-exclusive message) and the bytes of each
// system-exclusive message from F0 to F7. Fed one byte at a time by one
// thread; it holds no buffer of its own, so a message of any length costs no
// memory here.
#pragma once

#include <cstdint>

namespace midi {

class MidiStreamParser {
public:
    class Output {
    public:
        virtual ~Output() = default;
        // Status in the lowest byte, data 1 and data 2 above it.
        virtual void ShortMessage(std::uint32_t message) = 0;
        virtual void SysExBegin() = 0;
        // Every byte of the message, F0 and F7 included.
        virtual void SysExByte(std::uint8_t byte) = 0;
        // complete: ended by F7; otherwise cut short by another status byte.
        virtual void SysExEnd(bool complete) = 0;
        // Bytes that make no message, packed like ShortMessage.
        virtual void Damaged(std::uint32_t partial) = 0;
    };

    void Feed(std::uint8_t byte, Output& out);
    void Reset();

    // Data bytes that follow a status byte (0 for real-time and F6).
    static int DataBytes(std::uint8_t status);

private:
    void Begin(std::uint8_t status, Output& out);
    std::uint32_t Packed() const;

    std::uint8_t m_status = 0;  // status of the message being collected, 0 when none
    std::uint8_t m_running = 0; // running status for channel messages, 0 when none
    std::uint8_t m_data[2] = {0, 0};
    int m_have = 0;
    int m_needed = 0;
    bool m_inSysEx = false;
};

} // namespace midi
