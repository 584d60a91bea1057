// Lists the MIDI input and output ports the system can open, with the names
// that channel addresses and the port search use. A machine without a MIDI
// sequencer has none; that is not an error.
#include "platform/midi/Midi.h"

#include <cstdio>

namespace {

void Print(const char* heading, const std::vector<midi::PortCaps>& ports)
{
    std::printf("%s (%zu)\n", heading, ports.size());
    for (const midi::PortCaps& port : ports)
        std::printf("  %s\n", port.name.c_str());
}

} // namespace

int main()
{
    Print("MIDI inputs", midi::ListInputs());
    Print("MIDI outputs", midi::ListOutputs());
    return 0;
}
