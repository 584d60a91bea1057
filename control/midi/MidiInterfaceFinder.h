// Finds the dedicated controller among the MIDI ports: every input listens,
// the identity request goes out on one output after the other, and the
// output during whose wait the controller's identity reply arrives is the
// controller's output; the input that heard it is its input. Every port is
// closed again afterwards. Runs on the user-interface thread; it waits two
// seconds per output tried.
#pragma once

#include "control/midi/MidiReceptor.h"
#include "core/Observable.h"
#include "core/Singleton.h"

#include <atomic>
#include <functional>

class MidiDevice;
class MidiOutDevice;

class MidiInterfaceFinder : public T_Installable<MidiInterfaceFinder> {
public:
    // True when found; both results are null otherwise (the output may be
    // null too when the reply came after the last output was closed).
    virtual bool Find(MidiDevice** input, MidiOutDevice** output) = 0;
};

// Tells its observers, on the input's driver thread, when its input hears
// the controller's identity reply. Listens to the input while it lives.
class W32IFReceptor : public MidiReceptor, public Observable {
public:
    explicit W32IFReceptor(MidiDevice* input);
    ~W32IFReceptor() override;
    void Receive(const std::uint8_t* bytes, int length) override;
    MidiDevice* GetInput() const { return m_input; }

    // Whether the bytes are the controller's identity reply.
    static bool IsControllerReply(const std::uint8_t* bytes, int length);

private:
    MidiDevice* m_input;
};

class W32MidiInterfaceFinder : public MidiInterfaceFinder, public Observer {
public:
    // Waits the given milliseconds after each request; tests pass their own.
    using Wait = std::function<void(int milliseconds)>;
    static constexpr int kReplyWaitMs = 2000;

    W32MidiInterfaceFinder();
    explicit W32MidiInterfaceFinder(Wait wait);

    bool Find(MidiDevice** input, MidiOutDevice** output) override;
    // A receptor heard the reply (driver thread).
    void Update(Observable* source, ObservableData* data) override;

private:
    Wait m_wait;
    std::atomic<bool> m_found{false};
    std::atomic<MidiDevice*> m_input{nullptr};
    MidiOutDevice* m_output = nullptr;
};
