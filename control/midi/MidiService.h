// Every MIDI port of the machine: one input device per input port and one
// output device per output port, made once when the application installs its
// services and deleted when it uninstalls them. When a ReWire mixer
// application runs at that moment, the ReWire link is the first input.
// Built and read on the user-interface thread.
#pragma once

#include "control/midi/MidiDevice.h"
#include "control/midi/MidiOutDevice.h"
#include "core/Singleton.h"

class MidiService : public T_Installable<MidiService> {
public:
    MidiService();
    ~MidiService() override;

    // New iterators over the inputs and outputs, in port order; the caller deletes them.
    I_Iterator<MidiDevice>* GetInputDevices() { return m_inputs.CreateIterator(); }
    I_Iterator<MidiOutDevice>* GetOutputDevices() { return m_outputs.CreateIterator(); }

protected:
    void AddInput(MidiDevice* device) { m_inputs.Append(device); }
    void AddOutput(MidiOutDevice* device) { m_outputs.Append(device); }

private:
    T_SimpleList<MidiDevice> m_inputs{true, false};
    T_SimpleList<MidiOutDevice> m_outputs{true, false};
};

// Fills the lists from the platform's port lists.
class W32MidiService : public MidiService {
public:
    W32MidiService();
};
