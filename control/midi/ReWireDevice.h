// The ReWire link as a MIDI input named "ReWire": when a ReWire mixer
// application runs, the device loads itself into it as "Morivel", connects
// the communication port "MRVL" and reads the MIDI the mixer sends on
// channel 0 of the port. Port messages are 32-bit little-endian integers: sent
// code 3 starts the link and code 4 ends it; received code 0 carries a byte
// count and that many MIDI bytes, code 6 or 255 says the host ended the link.
//
// Everything runs on the user-interface thread: the port is polled at every
// Update (before the queued events are applied) and while Stop waits for the
// host to answer, in short sleeps for at most 10 seconds of program time.
// The wait between polls is injectable so tests run on a fake clock.
#pragma once

#include "control/midi/MidiDevice.h"
#include "platform/rewire/ReWire.h"

#include <functional>

class ReWireDevice : public MidiDevice {
public:
    ReWireDevice();
    ~ReWireDevice() override;

    bool Open() override { return true; }
    void Close() override {}
    // Starts the link; on any failure everything it had opened is undone.
    bool Start() override;
    void Stop() override;
    void Update(double time) override;

    // Whether a mixer application runs; opens the library for the question
    // when it is not open, and closes it again.
    bool IsMixerRunning();

    // What Stop does between polls (by default a 10 ms sleep).
    void SetStopWait(std::function<void()> wait) { m_stopWait = std::move(wait); }

    bool IsLinkRunning() const { return m_linkRunning; }

    static constexpr double kStopTimeout = 10.0;
    // Room for the MIDI bytes of one port message.
    static constexpr std::size_t kMessageData = 1024;

private:
    bool OpenLibrary();
    bool CloseLibrary();
    void EndLink();
    void Poll();
    void ParseMidi(const std::uint8_t* bytes, std::size_t length);
    int SendCode(std::int32_t code);

    bool m_libraryOpen = false;
    bool m_linkRunning = false;
    bool m_deviceLoaded = false;
    bool m_portConnected = false;
    rewire::PortHandle m_port = 0;
    std::uint8_t m_message[8 + kMessageData] = {}; // code, byte count, data
    std::function<void()> m_stopWait;
};
