// A ReWire library and mixer application scripted by tests: the result of
// each entry point is a setting, port messages wait in a queue until read,
// and what the device opened, loaded, connected and sent is recorded so a
// test can check that everything was undone. Install it with
// rewire::InstallLibrary; it answers on the calling thread.
#pragma once

#include "platform/rewire/ReWire.h"

#include <deque>
#include <string>
#include <vector>

namespace rewire {

class ScriptedHost : public Library {
public:
    // Results of the entry points (kOk unless set).
    int openResult = kOk;
    int closeResult = kOk;
    int mixerQueryResult = kOk;
    bool mixerRunning = true;
    int loadResult = kOk;
    int connectResult = kOk;
    int sendResult = kOk;
    // The code the host answers a sent end of the link (4) with; 0: no answer.
    std::int32_t stopAnswer = 6;

    // A message of code 0 carrying these MIDI bytes and their number.
    void QueueMidi(const std::vector<std::uint8_t>& bytes);
    // The same with a byte count field that says count, right or not.
    void QueueMidiCounted(const std::vector<std::uint8_t>& bytes, std::int32_t count);
    void QueueCode(std::int32_t code);
    // A raw message, exactly as given.
    void QueueRaw(const std::vector<std::uint8_t>& message);
    // The mixer quits: the port is no longer connected.
    void Vanish() { m_vanished = true; }

    // Records.
    int opens = 0;
    int closes = 0;
    bool libraryOpen = false;
    bool deviceLoaded = false;
    bool portConnected = false;
    std::string loadedName;
    std::string signature;
    std::vector<std::int32_t> sentCodes;
    int reads = 0;

    int Open() override;
    int Close() override;
    int IsMixerAppRunning(bool* running) override;
    int LoadDevice(const char* name) override;
    int UnloadDevice(const char* name) override;
    int ComConnect(const char* signature, PortHandle* handle) override;
    int ComCheckConnection(PortHandle handle) override;
    int ComDisconnect(PortHandle handle) override;
    int ComSend(PortHandle handle, int channel, std::size_t size, const void* message) override;
    int ComRead(PortHandle handle, int channel, std::size_t* size, void* buffer) override;

private:
    static constexpr PortHandle kHandle = 0x5157;
    std::deque<std::vector<std::uint8_t>> m_messages;
    bool m_vanished = false;
};

} // namespace rewire
