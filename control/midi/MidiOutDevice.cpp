/*
 * Hands the fixed identity request to the port's own SendRaw as one message.
 */
#include "control/midi/MidiOutDevice.h"

void MidiOutDevice::SendIdentityRequest()
{
    static const std::uint8_t request[6] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    SendRaw(request, sizeof request);
}
