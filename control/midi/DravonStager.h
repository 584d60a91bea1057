// The controller's own service: beyond the mapping it asks the controller
// for its firmware version (the MIDI identity request), sends the initial
// message once the mapping is in place, and sends the display-contrast
// parameter the preferences choose. User-interface thread, except the
// receptor, which runs on the input's driver thread.
#pragma once

#include "control/midi/MidiReceptor.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MidiDevice;
class MidiOutDevice;
class DravonStager;

// Reads the firmware version out of the controller's identity reply.
class FirmwareReceptor : public MidiReceptor {
public:
    explicit FirmwareReceptor(DravonStager* stager) : m_stager(stager) {}
    void Receive(const std::uint8_t* bytes, int length) override;

private:
    DravonStager* m_stager;
};

class DravonStager {
public:
    // Neither device is owned.
    DravonStager(MidiDevice* input, MidiOutDevice* output);
    ~DravonStager();
    DravonStager(const DravonStager&) = delete;
    DravonStager& operator=(const DravonStager&) = delete;

    // Listens for the identity reply, asks for it, then sends the initial message.
    void Init();
    // 0 until the controller answered.
    float GetFirmwareVersion() const { return m_firmwareVersion.load(); }
    // The display contrast; store asks the controller to keep it.
    void SendParameter(std::uint8_t value, bool store);

private:
    friend class FirmwareReceptor;
    void Send(const std::uint8_t* payload, int length);

    MidiDevice* m_input;
    MidiOutDevice* m_output;
    std::unique_ptr<FirmwareReceptor> m_receptor;
    std::atomic<float> m_firmwareVersion{0.0f};
};
