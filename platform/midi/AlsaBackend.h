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
};

} // namespace midi
