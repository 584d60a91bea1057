// pavo-midi-ports: lists the MIDI input and output ports the system can
// open, with the names that channel addresses and the port search use. A
// machine without a MIDI sequencer has none; that is not an error.
#include "platform/midi/Midi.h"
#include "tools/ToolArguments.h"

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: pavo-midi-ports\n"
    "Lists the MIDI input and output ports by the names that channel addresses use.\n"
    "Exit status: 0 on success, 1 when the list cannot be written, 2 for bad arguments.\n";

void Print(const char* heading, const std::vector<midi::PortCaps>& ports)
{
    std::printf("%s (%zu)\n", heading, ports.size());
    for (const midi::PortCaps& port : ports)
        std::printf("  %s\n", port.name.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-midi-ports", kUsage);
    if (!arguments.Parse(argc, argv, 0, 0))
        return arguments.Status();
    Print("MIDI inputs", midi::ListInputs());
    Print("MIDI outputs", midi::ListOutputs());
    return arguments.FinishOutput();
}
