/*
 * Asks the controller for its identity, sends it a fixed start-up message and single parameters,
 * and turns the identity reply into a version number that the receptor writes into the stager.
 */
#include "control/midi/DravonStager.h"

#include "control/midi/ControllerIdentity.h"
#include "control/midi/MidiDevice.h"
#include "control/midi/MidiOutDevice.h"

void FirmwareReceptor::Receive(const std::uint8_t* bytes, int length)
{
    // The exact length also keeps the reads up to bytes[14] within the message.
    if (length != controller::kIdentityReplyLength)
        return;
    // Bytes 1, 2, 3 and 4 give 10 + 2 + 0.3 + 0.04 = 12.34.
    m_stager->m_firmwareVersion.store(float(bytes[11] * 10 + bytes[12]) + bytes[13] / 10.0f + bytes[14] / 100.0f);
}

DravonStager::DravonStager(MidiDevice* input, MidiOutDevice* output) : m_input(input), m_output(output) {}

DravonStager::~DravonStager()
{
    // The input was given a bare pointer, so the receptor is taken off it before being destroyed.
    if (m_receptor && m_input)
        m_input->RemoveReceptor(m_receptor.get());
}

void DravonStager::Init()
{
    m_receptor = std::make_unique<FirmwareReceptor>(this);
    if (m_input)
        m_input->AddReceptor(m_receptor.get());
    // Zeroed before the request goes out, so that the version from its reply is not overwritten.
    m_firmwareVersion.store(0.0f);
    if (!m_output)
        return;
    m_output->SendIdentityRequest();
    static constexpr std::uint8_t kInitial[] = {0x60, 0x00, 0x04, 0x01, 0x01, 0x01, 0x00};
    Send(kInitial, int(sizeof kInitial));
}

void DravonStager::SendParameter(std::uint8_t value, bool store)
{
    const std::uint8_t message[] = {std::uint8_t(store ? 0x7B : 0x7A), 0x00, 0x01, value};
    Send(message, int(sizeof message));
}

void DravonStager::Send(const std::uint8_t* payload, int length)
{
    if (!m_output)
        return;
    const std::uint8_t header[5] = {controller::kMaker[0], controller::kMaker[1], controller::kMaker[2], 0x7F, 0x20};
    m_output->SendSysEx(header, payload, length);
}
