// The back ends behind platform/midi. A back end only moves bytes: it lists
// its ports, hands the raw bytes an input port receives to a ByteSink, and
// writes the bytes of one output call. Message parsing, the system-exclusive
// buffer queue, start and stop live in the shared code above it.
//
// Back ends are chosen by name: "alsa" (the default, the ALSA sequencer) or
// "loopback" (in-process virtual ports that tests script). None is picked
// automatically from the environment.
#pragma once

#include "platform/midi/Midi.h"

#include <memory>
#include <string>
#include <vector>

namespace midi {

// Where an open input's bytes go. Called on the back end's thread, never
// twice at once for the same input.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Receive(const std::uint8_t* bytes, std::size_t length) = 0;
};

// One open input of a back end. Its destructor returns only once the back end
// no longer calls, and will never again call, its sink.
class BackendInput {
public:
    virtual ~BackendInput() = default;
};

class BackendOutput {
public:
    virtual ~BackendOutput() = default;
    // Makes room for a long message of that many bytes before it is sent.
    virtual Result Reserve(std::size_t length) = 0;
    // Writes the bytes (one or more whole messages) and returns when they are gone.
    virtual Result Send(const std::uint8_t* bytes, std::size_t length) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* GetName() const = 0;
    virtual std::vector<PortCaps> ListInputs() = 0;
    virtual std::vector<PortCaps> ListOutputs() = 0;
    virtual Result OpenInput(const PortCaps& port, ByteSink* sink, std::unique_ptr<BackendInput>* input) = 0;
    virtual Result OpenOutput(const PortCaps& port, std::unique_ptr<BackendOutput>* output) = 0;
};

// A new back end of that name, or null for an unknown name.
std::unique_ptr<Backend> CreateBackend(const std::string& name);

// Replaces the back end in use; false (and nothing changes) while a port is
// open. Null restores the default back end.
bool InstallBackend(std::unique_ptr<Backend> backend);

// The back end in use, created as the default on first use.
Backend& CurrentBackend();

} // namespace midi
