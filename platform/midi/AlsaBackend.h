// The ALSA sequencer back end, chosen by the name "alsa" (the default).
//
// Ports of other clients are listed with a name made unique by its
// client:port address ("Port Name 24:0"); the system client, the "Midi
// Through" client and this process's own clients are left out. Each open
// input is a sequencer client of its own with a reader thread that turns
// events back into bytes; each open output is a client of its own that
// writes events straight to the sequencer. Without a sequencer device (no
// snd-seq module) the lists are empty and opening answers kBadPort.
#pragma once

#include "platform/midi/MidiBackend.h"

namespace midi {

class AlsaBackend : public Backend {
public:
    const char* GetName() const override { return "alsa"; }
    std::vector<PortCaps> ListInputs() override;
    std::vector<PortCaps> ListOutputs() override;
    Result OpenInput(const PortCaps& port, ByteSink* sink, std::unique_ptr<BackendInput>* input) override;
    Result OpenOutput(const PortCaps& port, std::unique_ptr<BackendOutput>* output) override;

    // Whether the sequencer device exists on this machine.
    static bool HasSequencer();

    // One port as the sequencer describes it, for the listing rules below.
    struct SeqPort {
        int client = 0;
        std::string clientName;
        bool ownProcess = false; // a client of this process
        int port = 0;
        std::string portName;
        unsigned capability = 0; // SND_SEQ_PORT_CAP_* bits
    };
    // Whether the port is listed as an input (a port others can read) or an output.
    static bool IsListed(const SeqPort& port, bool inputs);
    // "Port Name client:port": ALSA port names repeat, their addresses do not.
    static PortCaps Describe(const SeqPort& port);
};

} // namespace midi
