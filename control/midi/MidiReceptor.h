// Listeners of a MIDI input.
#pragma once

#include "control/midi/MidiEvent.h"

// Hears every complete system-exclusive message (starting with F0) of an
// input, at once, on the input's driver thread. A receptor must not add or
// remove receptors of the same input from Receive.
class MidiReceptor {
public:
    virtual ~MidiReceptor() = default;
    virtual void Receive(const std::uint8_t* bytes, int length) = 0;
};

// Hears every short message after the tick applied it, on the user-interface thread.
class MidiSniffer {
public:
    virtual ~MidiSniffer() = default;
    virtual void Receive(const MidiEvent& event) = 0;
};
