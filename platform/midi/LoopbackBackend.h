// In-process virtual MIDI ports for tests, chosen by the name "loopback".
//
// A test adds ports, feeds bytes into inputs and reads what was sent to
// outputs. A controller is an output and an input of the same name: when the
// identity request F0 7E <any> 06 01 F7 is sent to its output, its reply is
// fed to its input. Fed bytes go to the open input on the back end's own
// delivery thread, in bursts of a settable size, as a driver would hand them
// on; Drain waits until everything fed so far has been delivered, so tests
// need no sleep. Settings script refusals: a port that refuses to open, and
// an output call (Reserve or Send, counted over all outputs) that fails.
//
// The test owns the scripting calls; they may be made from any thread.
#pragma once

#include "platform/midi/MidiBackend.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace midi {

class LoopbackBackend : public Backend {
public:
    LoopbackBackend();
    ~LoopbackBackend() override;

    const char* GetName() const override { return "loopback"; }
    std::vector<PortCaps> ListInputs() override;
    std::vector<PortCaps> ListOutputs() override;
    Result OpenInput(const PortCaps& port, ByteSink* sink, std::unique_ptr<BackendInput>* input) override;
    Result OpenOutput(const PortCaps& port, std::unique_ptr<BackendOutput>* output) override;

    void AddInput(const std::string& name, int productId = 0, int manufacturerId = 0);
    void AddOutput(const std::string& name, int productId = 0, int manufacturerId = 0);
    // An output and an input named name; the reply answers the identity request.
    void AddController(const std::string& name, std::vector<std::uint8_t> identityReply);
    // The port (both directions) leaves the lists, as a cable pulled out: it
    // can no longer be opened, its open input hears nothing more and its open
    // output fails. A port added again under the name is a new port, which
    // handles opened before do not reach.
    void RemovePort(const std::string& name);

    void Feed(const std::string& input, std::vector<std::uint8_t> bytes);
    void Drain();

    // Every call that reached the output, one entry per Send, oldest first.
    std::vector<std::vector<std::uint8_t>> SentTo(const std::string& output) const;
    void ClearSent();

    // Opening a port of that name answers code until told otherwise (kOk).
    void RefuseOpen(const std::string& name, Result code);
    // The n-th output call from now (1 = the next) answers code and sends nothing.
    void FailOutputCall(int n, Result code);
    // Bytes per delivery to the sink; 0 delivers each Feed whole.
    void SetBurstSize(std::size_t bytes);

    // Open inputs that a plugged-in port still feeds.
    int CountOpenInputs() const;
    int CountOpenOutputs() const;

    // A 37-byte identity reply: maker id at offsets 5-7, family at 8, the four
    // firmware digits at 11-14.
    static std::vector<std::uint8_t> IdentityReply(const std::uint8_t maker[3], std::uint8_t family,
                                                   const std::uint8_t firmware[4]);

private:
    class Input;
    class Output;
    struct Port {
        std::string name;
        int serial = 0; // tells a port from an earlier one of the same name
        int productId = 0;
        int manufacturerId = 0;
        bool hasInput = false;
        bool hasOutput = false;
        std::vector<std::uint8_t> reply; // empty: not a controller
        Result refusal = kOk;
        std::vector<std::vector<std::uint8_t>> sent;
    };
    struct Parcel {
        std::string input;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<PortCaps> List(bool inputs);
    Port* FindLocked(const std::string& name);
    Port& NewPortLocked(const std::string& name, int productId, int manufacturerId);
    void FeedLocked(const std::string& input, std::vector<std::uint8_t> bytes);
    void Run();
    void Detach(Input* input);
    Result OutputCall(const std::string& name, int serial, const std::uint8_t* bytes, std::size_t length, bool send);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Port> m_ports;
    std::map<std::string, Input*> m_openInputs;
    int m_openOutputs = 0;
    int m_serials = 0;
    std::deque<Parcel> m_parcels;
    Input* m_delivering = nullptr;
    std::size_t m_burst = 0;
    int m_failCountdown = 0;
    Result m_failCode = kOk;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace midi
