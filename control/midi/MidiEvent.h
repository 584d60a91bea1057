// One short MIDI message as an input queues it for the next tick.
#pragma once

#include <cstdint>

struct MidiEvent {
    std::uint8_t status = 0; // message type in the high four bits, MIDI channel 0-15 in the low four
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for two-byte messages
};
