/*
 * Cuts a MIDI byte stream into messages with a small state machine. Feed sorts each byte, Begin
 * opens a message on a status byte, and Packed builds the value handed to Output. Between calls at
 * most one message is open, either system-exclusive or short, and a status byte below F8 closes it
 * before starting its own.
 */
#include "platform/midi/MidiStreamParser.h"

namespace midi {

int MidiStreamParser::DataBytes(std::uint8_t status)
{
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 2;
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        break;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

void MidiStreamParser::Reset()
{
    m_status = 0;
    m_running = 0;
    m_have = 0;
    m_needed = 0;
    m_inSysEx = false;
}

// Data bytes not yet received stay zero: 90 3C 40 packs to 0x403C90, and 90 3C alone to 0x3C90.
std::uint32_t MidiStreamParser::Packed() const
{
    std::uint32_t message = m_status;
    if (m_have > 0)
        message |= std::uint32_t(m_data[0]) << 8;
    if (m_have > 1)
        message |= std::uint32_t(m_data[1]) << 16;
    return message;
}

void MidiStreamParser::Begin(std::uint8_t status, Output& out)
{
    if (m_status != 0)
        out.Damaged(Packed()); // the previous message never got all its data bytes
    m_status = 0;
    m_have = 0;
    if (status == 0xF0) {
        m_running = 0;
        m_inSysEx = true;
        out.SysExBegin();
        out.SysExByte(status);
        return;
    }
    if (status == 0xF7) { // an end without a start
        m_running = 0;
        out.Damaged(status);
        return;
    }
    // System common messages (F1 to F6) clear running status, so data bytes after them are damaged
    // until a new status arrives.
    m_running = status < 0xF0 ? status : 0;
    m_needed = DataBytes(status);
    if (m_needed == 0) {
        out.ShortMessage(status);
        return;
    }
    m_status = status;
}

void MidiStreamParser::Feed(std::uint8_t byte, Output& out)
{
    if (byte >= 0xF8) { // real time: never interrupts anything
        out.ShortMessage(byte);
        return;
    }
    if (m_inSysEx) {
        if (byte < 0x80) {
            out.SysExByte(byte);
            return;
        }
        m_inSysEx = false;
        if (byte == 0xF7) {
            out.SysExByte(byte);
            out.SysExEnd(true);
            return;
        }
        // No return here: the byte that cut the message short still has to start its own.
        out.SysExEnd(false);
    }
    if (byte & 0x80) {
        Begin(byte, out);
        return;
    }
    if (m_status == 0) {
        if (m_running == 0) {
            out.Damaged(byte);
            return;
        }
        // After 90 3C 40, the bytes 3E 40 alone give 0x403E90.
        m_status = m_running;
        m_needed = DataBytes(m_running);
        m_have = 0;
    }
    m_data[m_have++] = byte;
    if (m_have == m_needed) {
        const std::uint32_t message = Packed();
        m_status = 0;
        m_have = 0;
        out.ShortMessage(message);
    }
}

} // namespace midi
