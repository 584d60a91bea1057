/*
 * Fills the device lists from the platform's ports. The base constructor runs before
 * W32MidiService's, so a ReWire link comes ahead of the port inputs.
 */
#include "control/midi/MidiService.h"

#include "control/midi/ReWireDevice.h"
#include "control/midi/W32MidiDevice.h"
#include "control/midi/W32MidiOutDevice.h"
#include "core/Trace.h"
#include "platform/midi/Midi.h"

MidiService::MidiService()
{
    // The link is created first because the question needs an object; without a mixer it enters no
    // list and is deleted here.
    auto* rewire = new ReWireDevice;
    if (rewire->IsMixerRunning())
        m_inputs.Append(rewire);
    else
        delete rewire;
}

MidiService::~MidiService()
{
    m_outputs.Clear(false);
    m_inputs.Clear(false);
}

W32MidiService::W32MidiService()
{
    for (const midi::PortCaps& port : midi::ListInputs()) {
        const std::wstring name = MidiPortName(port);
        TraceDebug(L"Found device %ls with pid=%d / mid=%d", name, port.productId, port.manufacturerId);
        AddInput(new W32MidiDevice(name));
    }
    for (const midi::PortCaps& port : midi::ListOutputs())
        AddOutput(new W32MidiOutDevice(MidiPortName(port)));
}
