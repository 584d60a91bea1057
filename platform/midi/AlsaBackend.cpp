/*
 * Lists the ALSA sequencer's ports and opens them as MIDI inputs and outputs. Each open input or
 * output has a sequencer client of its own, with one port subscribed to the chosen device port. An
 * input runs a thread that waits for events, turns them back into MIDI bytes and hands them to the
 * sink; an output cuts the caller's bytes into events and sends them at once on the calling
 * thread. The address text made when listing is what the open calls parse to find the port again.
 */
#include "platform/midi/AlsaBackend.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace midi {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kThroughClient = "Midi Through";
constexpr const char* kClientName = "Pavo";

// ALSA calls answer a negative errno on failure and zero or a useful number, such as a new port's,
// on success; hence every non-negative value is kOk, while -ENOENT, for example, becomes kBadPort.
Result FromAlsa(int error)
{
    if (error >= 0)
        return kOk;
    switch (-error) {
    case ENOMEM:
        return kNoMemory;
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return kBadPort;
    case EBUSY:
        return kAllocated;
    case EINVAL:
        return kInvalidParam;
    default:
        return kError;
    }
}

snd_seq_t* OpenClient(int mode)
{
    // Checked first because alsa-lib reports a missing device on stderr.
    if (!AlsaBackend::HasSequencer())
        return nullptr;
    snd_seq_t* seq = nullptr;
    // Non-blocking mode is what lets AlsaInput::ReadEvents drain the queue and return; a blocking
    // client would sleep inside the read, where the wake descriptor cannot reach it.
    if (snd_seq_open(&seq, "default", mode, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, kClientName);
    return seq;
}

// The extra %c catches trailing text: "20:0" converts two fields and is accepted, "20:0x" converts
// three and is refused.
bool ParseAddress(const std::string& address, int* client, int* port)
{
    char tail = 0;
    return std::sscanf(address.c_str(), "%d:%d%c", client, port, &tail) == 2;
}

std::vector<PortCaps> List(bool inputs)
{
    std::vector<PortCaps> list;
    snd_seq_t* seq = OpenClient(SND_SEQ_OPEN_DUPLEX);
    if (!seq)
        return list;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries answer the next number above the one in the record, so -1 starts before client
    // 0; the port search is set back to -1 for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        AlsaBackend::SeqPort entry;
        entry.client = snd_seq_client_info_get_client(client);
        entry.clientName = snd_seq_client_info_get_name(client);
        // Marks this process's own clients, the one opened for this listing included, so that
        // IsListed can leave them out.
        entry.ownProcess = snd_seq_client_info_get_pid(client) == getpid();
        snd_seq_port_info_set_client(port, entry.client);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            entry.port = snd_seq_port_info_get_port(port);
            entry.portName = snd_seq_port_info_get_name(port);
            entry.capability = snd_seq_port_info_get_capability(port);
            if (AlsaBackend::IsListed(entry, inputs))
                list.push_back(AlsaBackend::Describe(entry));
        }
    }
    snd_seq_close(seq);
    return list;
}

// Owns the client, the decoder and the wake descriptor, but not the sink, which is called on the
// reader thread and must outlive this object.
class AlsaInput : public BackendInput {
public:
    AlsaInput(snd_seq_t* seq, snd_midi_event_t* decoder, int wake, ByteSink* sink)
        : m_seq(seq), m_decoder(decoder), m_wake(wake), m_sink(sink), m_thread([this] { Run(); })
    {
    }

    // The order matters: the thread uses all three resources, so it is woken and joined before
    // they are released. Once this returns the sink gets no more calls. It must not run on the
    // reader thread, which cannot join itself.
    ~AlsaInput() override
    {
        const std::uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0) {
            // An eventfd write fails only on overflow, which one write cannot reach.
        }
        m_thread.join();
        close(m_wake);
        snd_midi_event_free(m_decoder);
        snd_seq_close(m_seq);
    }

private:
    void Run()
    {
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        std::vector<pollfd> fds(count + 1);
        snd_seq_poll_descriptors(m_seq, fds.data() + 1, count, POLLIN);
        // Slot 0 is the wake descriptor and ALSA's own follow from slot 1. The wait has no
        // timeout, so without the wake descriptor a silent port would keep the destructor waiting
        // in join.
        fds[0] = pollfd{m_wake, POLLIN, 0};
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            // Tested before reading, so closing takes precedence over events that still wait.
            if (fds[0].revents & POLLIN)
                return;
            ReadEvents();
        }
    }

    // Reads until the queue is empty, which the non-blocking client reports as an error (-EAGAIN),
    // then goes back to poll.
    void ReadEvents()
    {
        for (;;) {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(m_seq, &event);
            if (result == -ENOSPC)
                continue; // the kernel queue overran; the events it dropped are gone
            if (result < 0 || !event)
                return;
            // System-exclusive data can have any length and would not fit the 16-byte buffer
            // below, so it goes to the sink straight from the event. One split over several events
            // reaches the sink in as many calls.
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                m_sink->Receive(static_cast<const std::uint8_t*>(event->data.ext.ptr), event->data.ext.len);
                continue;
            }
            std::uint8_t bytes[16];
            const long length = snd_midi_event_decode(m_decoder, bytes, sizeof bytes, event);
            if (length > 0) // subscription and client notices decode to nothing
                m_sink->Receive(bytes, std::size_t(length));
        }
    }

    snd_seq_t* m_seq;
    snd_midi_event_t* m_decoder;
    int m_wake;
    ByteSink* m_sink;
    // Declared last because members are initialised in this order: the thread starts in the
    // constructor and uses the ones above at once.
    std::thread m_thread;
};

// Owns the client and the encoder, and releases both when destroyed.
class AlsaOutput : public BackendOutput {
public:
    AlsaOutput(snd_seq_t* seq, snd_midi_event_t* encoder, int port) : m_seq(seq), m_encoder(encoder), m_port(port) {}

    ~AlsaOutput() override
    {
        snd_midi_event_free(m_encoder);
        snd_seq_close(m_seq);
    }

    // Counts the event record as well as the data: with a 28-byte record, a 1000-byte message
    // needs 1028 bytes. The buffer only grows; a request that already fits changes nothing.
    Result Reserve(std::size_t length) override
    {
        const std::size_t needed = sizeof(snd_seq_event_t) + length;
        if (needed > snd_seq_get_output_buffer_size(m_seq) && snd_seq_set_output_buffer_size(m_seq, needed) < 0)
            return kNoMemory;
        return kOk;
    }

    // May carry several messages. For 90 3C 40 the encoder answers 0 twice and 1 at the third
    // byte, and the note goes out. The first failure ends the call, with the earlier messages
    // already sent.
    Result Send(const std::uint8_t* bytes, std::size_t length) override
    {
        // Forgets any unfinished message of the previous call, so a message cannot be spread over
        // two calls.
        snd_midi_event_reset_encode(m_encoder);
        std::size_t at = 0;
        while (at < length) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            if (bytes[at] == 0xF0) {
                // A system-exclusive message goes out as one event, up to its F7.
                std::size_t end = at + 1;
                while (end < length && bytes[end] != 0xF7)
                    ++end;
                // Counts the F7 when there is one: F0 7E 7F F7 at 0 gives end 3 and size 4.
                // Without it, end equals length and the rest of the bytes go out as they are.
                const std::size_t size = (end < length ? end + 1 : end) - at;
                if (Reserve(size) != kOk)
                    return kNoMemory;
                // The event points at the caller's bytes without copying them; that is enough
                // because Write sends it before returning.
                snd_seq_ev_set_sysex(&event, size, const_cast<std::uint8_t*>(bytes + at));
                at += size;
            } else if (snd_midi_event_encode_byte(m_encoder, bytes[at++], &event) != 1) {
                continue; // the message is not complete yet
            }
            const Result result = Write(event);
            if (result != kOk)
                return result;
        }
        return kOk;
    }

private:
    // Addresses the event to the port's subscribers, which is the connection OpenOutput made, and
    // bypasses both the timing queue and the output buffer, so no drain has to follow.
    Result Write(snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, m_port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return FromAlsa(snd_seq_event_output_direct(m_seq, &event));
    }

    snd_seq_t* m_seq;
    snd_midi_event_t* m_encoder;
    int m_port;
};

} // namespace

bool AlsaBackend::IsListed(const SeqPort& port, bool inputs)
{
    if (port.client == SND_SEQ_CLIENT_SYSTEM || port.clientName == kThroughClient || port.ownProcess)
        return false;
    // Our inputs read from a port, so an input is a port others can read.
    const unsigned wanted = inputs ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                                   : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    // Both bits are required: a port that can be read but not subscribed to is left out, because
    // the open calls work by subscription.
    return (port.capability & wanted) == wanted && !(port.capability & SND_SEQ_PORT_CAP_NO_EXPORT);
}

// The address in the name keeps equally named ports apart: port 0 of client 20, named "MIDI 1",
// becomes "MIDI 1 20:0". ParseAddress reads the address back, so the two must keep the same form.
PortCaps AlsaBackend::Describe(const SeqPort& port)
{
    PortCaps caps;
    caps.address = std::to_string(port.client) + ":" + std::to_string(port.port);
    caps.name = port.portName + " " + caps.address;
    return caps;
}

bool AlsaBackend::HasSequencer()
{
    // Also false when the device exists but this user may not both read and write it.
    return access(kSequencerDevice, R_OK | W_OK) == 0;
}

std::vector<PortCaps> AlsaBackend::ListInputs()
{
    return List(true);
}

std::vector<PortCaps> AlsaBackend::ListOutputs()
{
    return List(false);
}

Result AlsaBackend::OpenInput(const PortCaps& caps, ByteSink* sink, std::unique_ptr<BackendInput>* input)
{
    int client = 0;
    int number = 0;
    if (!ParseAddress(caps.address, &client, &number))
        return kBadPort;
    snd_seq_t* seq = OpenClient(SND_SEQ_OPEN_INPUT);
    if (!seq)
        return kBadPort;
    // The capabilities are seen from the other side: the device writes into our input port, so it
    // needs the write bits.
    const int port = snd_seq_create_simple_port(seq, "Pavo input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Carries the first failure through the steps below, each of which runs only if those before
    // it succeeded; the one block after them then releases whatever was made.
    int result = port;
    if (result >= 0)
        result = snd_seq_connect_from(seq, port, client, number);
    snd_midi_event_t* decoder = nullptr;
    if (result >= 0)
        result = snd_midi_event_new(16, &decoder);
    const int wake = result >= 0 ? eventfd(0, EFD_CLOEXEC) : -1;
    if (result >= 0 && wake < 0)
        result = -errno;
    if (result < 0) {
        if (decoder)
            snd_midi_event_free(decoder);
        snd_seq_close(seq);
        return FromAlsa(result);
    }
    snd_midi_event_no_status(decoder, 1); // every message with its own status byte
    *input = std::make_unique<AlsaInput>(seq, decoder, wake, sink);
    return kOk;
}

Result AlsaBackend::OpenOutput(const PortCaps& caps, std::unique_ptr<BackendOutput>* output)
{
    int client = 0;
    int number = 0;
    if (!ParseAddress(caps.address, &client, &number))
        return kBadPort;
    snd_seq_t* seq = OpenClient(SND_SEQ_OPEN_OUTPUT);
    if (!seq)
        return kBadPort;
    const int port = snd_seq_create_simple_port(seq, "Pavo output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    int result = port;
    if (result >= 0)
        result = snd_seq_connect_to(seq, port, client, number);
    snd_midi_event_t* encoder = nullptr;
    // Sixteen bytes are enough because Send keeps system-exclusive messages away from the encoder,
    // and other MIDI messages have at most three bytes.
    if (result >= 0)
        result = snd_midi_event_new(16, &encoder);
    if (result < 0) {
        if (encoder)
            snd_midi_event_free(encoder);
        // Closing the client also removes its port and any subscription, so neither is undone
        // separately.
        snd_seq_close(seq);
        return FromAlsa(result);
    }
    *output = std::make_unique<AlsaOutput>(seq, encoder, port);
    return kOk;
}

} // namespace midi
