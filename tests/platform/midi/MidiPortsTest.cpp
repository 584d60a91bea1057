/*
 * Drives the MIDI port calls against a loopback backend and checks how the ALSA backend lists its
 * ports. The fixture installs the loopback before each test and removes it after; bytes given to
 * Feed pass through an opened input port to a Listener, and Drain comes before the results are
 * read. Long messages need a buffer that is prepared, added, handed back and unprepared, in that
 * order. Short messages are packed into one integer, status in the lowest byte, so 90 3C 7F is
 * 0x7F3C90.
 */
#include "platform/midi/AlsaBackend.h"
#include "platform/midi/LoopbackBackend.h"
#include "platform/midi/Midi.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records what an input port delivers. Calls come from another thread than the test's, so the
// lists are guarded by the mutex, and inCall and calls are atomics that can be polled while
// delivery runs.
class Listener : public midi::InputListener {
public:
    std::mutex mutex;
    std::vector<std::uint32_t> shorts;
    std::vector<Bytes> sysex;
    std::vector<Bytes> damagedSysex;
    std::vector<std::uint32_t> damaged;
    // When set, each long buffer handed back is queued on this port again from inside the
    // callback, so one buffer can serve many messages.
    midi::InputPort* requeueOn = nullptr;
    std::atomic<bool> inCall{false};
    std::atomic<int> calls{0};

    void OnData(std::uint32_t m) override
    {
        Enter();
        std::lock_guard<std::mutex> lock(mutex);
        shorts.push_back(m);
        Leave();
    }
    void OnLongData(midi::LongBuffer* b) override { Long(b, sysex); }
    void OnLongError(midi::LongBuffer* b) override { Long(b, damagedSysex); }
    void OnError(std::uint32_t p) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        damaged.push_back(p);
    }

private:
    void Enter()
    {
        inCall = true;
        ++calls;
    }
    void Leave() { inCall = false; }
    // Copies the recorded bytes out first, because the buffer may be filled again once it is
    // re-added. The lock ends before the port calls, so they are not made with the mutex held.
    void Long(midi::LongBuffer* b, std::vector<Bytes>& to)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            to.emplace_back(b->data, b->data + b->recorded);
        }
        if (requeueOn) {
            EXPECT_EQ(midi::UnprepareInputBuffer(requeueOn, b), midi::kOk);
            EXPECT_EQ(midi::PrepareInputBuffer(requeueOn, b), midi::kOk);
            EXPECT_EQ(midi::AddInputBuffer(requeueOn, b), midi::kOk);
        }
    }
};

// A long buffer with its own storage. The header points into the same object, so a Buffer must
// stay in place while queued, and a copy's header would still point at the original's bytes.
struct Buffer {
    std::uint8_t bytes[256] = {};
    midi::LongBuffer header{bytes, sizeof bytes};
};

class MidiPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<midi::LoopbackBackend>();
        loop = backend.get();
        ASSERT_TRUE(midi::InstallBackend(std::move(backend)));
        loop->AddInput("Keys");
        loop->AddOutput("Synth");
    }
    // Runs after the test body's locals, listeners and buffers among them, are gone, so each test
    // closes its ports itself.
    void TearDown() override { EXPECT_TRUE(midi::InstallBackend(nullptr)); }

    // Finds a port by exact name, the first match winning. A missing name fails the test but does
    // not stop it: the caller goes on with empty caps.
    midi::PortCaps Port(const std::vector<midi::PortCaps>& list, const std::string& name)
    {
        for (const auto& p : list)
            if (p.name == name)
                return p;
        ADD_FAILURE() << "no port " << name;
        return {};
    }

    midi::InputPort* OpenKeys(Listener& listener)
    {
        midi::InputPort* in = nullptr;
        EXPECT_EQ(midi::OpenInput(Port(midi::ListInputs(), "Keys"), &listener, &in), midi::kOk);
        return in;
    }

    void Queue(midi::InputPort* in, Buffer& b)
    {
        ASSERT_EQ(midi::PrepareInputBuffer(in, &b.header), midi::kOk);
        ASSERT_EQ(midi::AddInputBuffer(in, &b.header), midi::kOk);
    }

    // Reset comes first because a port with a queued buffer refuses to close, and a queued buffer
    // refuses to be unprepared; both answer kStillPlaying.
    void Release(midi::InputPort* in, std::initializer_list<Buffer*> buffers)
    {
        EXPECT_EQ(midi::ResetInput(in), midi::kOk);
        for (Buffer* b : buffers)
            EXPECT_EQ(midi::UnprepareInputBuffer(in, &b->header), midi::kOk);
        EXPECT_EQ(midi::CloseInput(in), midi::kOk);
    }

    midi::LoopbackBackend* loop = nullptr;
};

TEST_F(MidiPorts, ShortMessagesReachTheListenerOnlyWhileStarted)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    loop->Feed("Keys", {0x90, 0x3C, 0x7F});
    loop->Drain();
    ASSERT_EQ(midi::StartInput(in), midi::kOk);
    // B0 07 40 is followed by 3F 01 under running status, which makes a second B0 message. The
    // note 90 3C is cut by E0 before its last byte and goes to OnError as 0x3C90.
    loop->Feed("Keys", {0xB0, 0x07, 0x40, 0x3F, 0x01, 0x90, 0x3C, 0xE0, 0x00, 0x40});
    loop->Drain();
    ASSERT_EQ(midi::StopInput(in), midi::kOk);
    loop->Feed("Keys", {0x80, 0x3C, 0x00});
    loop->Drain();
    EXPECT_EQ(listener.shorts, (std::vector<std::uint32_t>{0x4007B0, 0x013FB0, 0x4000E0}));
    EXPECT_EQ(listener.damaged, (std::vector<std::uint32_t>{0x3C90})) << "a note cut short";
    EXPECT_EQ(midi::CloseInput(in), midi::kOk);
    EXPECT_EQ(loop->CountOpenInputs(), 0);
}

// Two buffers meet three messages: a takes the six-byte one, b takes F0 01 F7, and F0 02 F7 finds
// nothing queued and is dropped.
TEST_F(MidiPorts, SystemExclusiveFillsQueuedBuffersInOrder)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    Buffer a, b;
    Queue(in, a);
    Queue(in, b);
    midi::StartInput(in);
    loop->SetBurstSize(2); // the message arrives in pieces, as drivers deliver it
    loop->Feed("Keys", {0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7, 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7});
    loop->Drain();
    EXPECT_EQ(listener.sysex, (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7}, {0xF0, 0x01, 0xF7}}));
    EXPECT_EQ(a.header.flags & midi::kBufferQueued, 0u);
    EXPECT_TRUE(b.header.flags & midi::kBufferDone);
    EXPECT_EQ(midi::CloseInput(in), midi::kOk) << "nothing is queued any more";
    midi::UnprepareInputBuffer(in, &a.header); // the handle is gone: answered, not followed
}

// One buffer serves three messages because the listener queues it again from inside the callback,
// after errors as well as after good data.
TEST_F(MidiPorts, OverlongOrCutSystemExclusiveComesBackAsAnError)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    Buffer a;
    listener.requeueOn = in;
    Queue(in, a);
    midi::StartInput(in);
    Bytes overlong(300, 0x11);
    overlong.front() = 0xF0;
    overlong.back() = 0xF7;
    // The message has 300 bytes and the buffer 256, so the first 256 come back as an error. The
    // other 44 must not turn up as a second error, as good data or as short messages.
    loop->Feed("Keys", overlong);
    // The 90 cuts F0 05 short and still starts a complete note; the last message shows that the
    // buffer is usable after two errors.
    loop->Feed("Keys", {0xF0, 0x05, 0x90, 0x3C, 0x7F, 0xF0, 0x06, 0xF7});
    loop->Drain();
    ASSERT_EQ(listener.damagedSysex.size(), 2u);
    EXPECT_EQ(listener.damagedSysex[0].size(), 256u) << "bounded by the buffer";
    EXPECT_EQ(listener.damagedSysex[1], (Bytes{0xF0, 0x05}));
    EXPECT_EQ(listener.sysex, (std::vector<Bytes>{{0xF0, 0x06, 0xF7}}));
    EXPECT_EQ(listener.shorts, (std::vector<std::uint32_t>{0x7F3C90}));
    // Cleared first, so that a callback during Release could not queue the buffer again between
    // the reset and the unprepare.
    listener.requeueOn = nullptr;
    // The third callback queued the buffer again, so closing is refused and the handle stays valid
    // for Release.
    EXPECT_EQ(midi::CloseInput(in), midi::kStillPlaying);
    Release(in, {&a});
}

TEST_F(MidiPorts, SystemExclusiveWithoutAQueuedBufferIsDropped)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    midi::StartInput(in);
    loop->Feed("Keys", {0xF0, 0x01, 0xF7, 0xC0, 0x05});
    loop->Drain();
    EXPECT_TRUE(listener.sysex.empty());
    EXPECT_EQ(listener.shorts, (std::vector<std::uint32_t>{0x05C0}));
    midi::CloseInput(in);
}

// Walks one buffer through its states: unprepared it cannot be added, queued it can be neither
// unprepared nor added twice, and after a reset it is marked done and may be unprepared.
TEST_F(MidiPorts, BufferRulesAndStaleHandles)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    Buffer a;
    EXPECT_EQ(midi::AddInputBuffer(in, &a.header), midi::kUnprepared);
    Queue(in, a);
    EXPECT_EQ(midi::UnprepareInputBuffer(in, &a.header), midi::kStillPlaying);
    EXPECT_EQ(midi::AddInputBuffer(in, &a.header), midi::kStillPlaying);
    EXPECT_EQ(midi::ResetInput(in), midi::kOk);
    EXPECT_TRUE(a.header.flags & midi::kBufferDone);
    EXPECT_EQ(midi::UnprepareInputBuffer(in, &a.header), midi::kOk);
    midi::LongBuffer empty;
    EXPECT_EQ(midi::PrepareInputBuffer(in, &empty), midi::kInvalidParam);
    EXPECT_EQ(midi::CloseInput(in), midi::kOk);
    EXPECT_EQ(midi::StartInput(in), midi::kInvalidHandle);
    EXPECT_EQ(midi::CloseInput(nullptr), midi::kInvalidHandle);
}

// StopInput must wait for a running callback and let no further one start, or a listener could be
// called after its owner believes delivery is over.
TEST_F(MidiPorts, AfterStopReturnsNoListenerCallRuns)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    midi::StartInput(in);
    // 3000 messages of three bytes in one-byte bursts keep delivery busy, which makes it likely
    // that the stop falls in mid-stream.
    loop->SetBurstSize(1);
    Bytes stream;
    for (int i = 0; i < 3000; ++i)
        stream.insert(stream.end(), {0xB0, std::uint8_t(i & 0x7F), 0x01});
    loop->Feed("Keys", stream);
    while (listener.calls.load() < 10)
        std::this_thread::yield(); // waits for delivery to be under way, not for a result
    midi::StopInput(in);
    EXPECT_FALSE(listener.inCall.load());
    const int callsAtStop = listener.calls.load();
    loop->Drain();
    EXPECT_EQ(listener.calls.load(), callsAtStop);
    midi::CloseInput(in);
}

TEST_F(MidiPorts, OpenRefusalsAndDoubleOpen)
{
    Listener listener;
    midi::InputPort* in = OpenKeys(listener);
    midi::InputPort* again = nullptr;
    EXPECT_EQ(midi::OpenInput(Port(midi::ListInputs(), "Keys"), &listener, &again), midi::kAllocated);
    EXPECT_EQ(again, nullptr);
    midi::CloseInput(in);
    loop->RefuseOpen("Synth", midi::kAllocated);
    midi::OutputPort* out = nullptr;
    EXPECT_EQ(midi::OpenOutput(Port(midi::ListOutputs(), "Synth"), &out), midi::kAllocated);
    midi::PortCaps gone;
    gone.name = "Gone";
    EXPECT_EQ(midi::OpenOutput(gone, &out), midi::kBadPort);
    EXPECT_EQ(out, nullptr);
}

TEST_F(MidiPorts, OutputSendsShortAndLongMessages)
{
    midi::OutputPort* out = nullptr;
    ASSERT_EQ(midi::OpenOutput(Port(midi::ListOutputs(), "Synth"), &out), midi::kOk);
    // Low byte first: 0x7F07B0 goes out as B0 07 7F. In 0x1205C0 the 12 is left out, because a
    // program change has one data byte, and F8 goes out alone.
    EXPECT_EQ(midi::SendShortMessage(out, 0x7F07B0), midi::kOk);
    EXPECT_EQ(midi::SendShortMessage(out, 0x1205C0), midi::kOk);
    EXPECT_EQ(midi::SendShortMessage(out, 0xF8), midi::kOk);
    EXPECT_EQ(midi::SendShortMessage(out, 0x07), midi::kInvalidParam);
    std::uint8_t request[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    midi::LongBuffer header{request, sizeof request};
    EXPECT_EQ(midi::SendLongMessage(out, &header), midi::kUnprepared);
    ASSERT_EQ(midi::PrepareOutputBuffer(out, &header), midi::kOk);
    EXPECT_EQ(midi::SendLongMessage(out, &header), midi::kOk);
    EXPECT_EQ(midi::UnprepareOutputBuffer(out, &header), midi::kOk);
    EXPECT_EQ(loop->SentTo("Synth"),
              (std::vector<Bytes>{{0xB0, 0x07, 0x7F}, {0xC0, 0x05}, {0xF8}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));
    EXPECT_EQ(midi::CloseOutput(out), midi::kOk);
    EXPECT_EQ(loop->CountOpenOutputs(), 0);
}

TEST_F(MidiPorts, LongMessageResultCodes)
{
    std::uint8_t bytes[] = {0xF0, 0xF7};
    midi::LongBuffer header{bytes, sizeof bytes};
    EXPECT_EQ(midi::PrepareOutputBuffer(nullptr, &header), midi::kInvalidHandle);
    midi::OutputPort* out = nullptr;
    ASSERT_EQ(midi::OpenOutput(Port(midi::ListOutputs(), "Synth"), &out), midi::kOk);
    midi::LongBuffer empty{bytes, 0};
    EXPECT_EQ(midi::PrepareOutputBuffer(out, &empty), midi::kInvalidParam);
    // The failure strikes the next prepare once; the repeat with the same header succeeds, so a
    // failed prepare does not block a retry.
    loop->FailOutputCall(1, midi::kNoMemory);
    EXPECT_EQ(midi::PrepareOutputBuffer(out, &header), midi::kNoMemory);
    EXPECT_EQ(midi::PrepareOutputBuffer(out, &header), midi::kOk);
    loop->RemovePort("Synth");
    // The handle is still open, so the answer is kError; kInvalidHandle comes only after the
    // close.
    EXPECT_EQ(midi::SendLongMessage(out, &header), midi::kError) << "unplugged while open";
    midi::CloseOutput(out);
    EXPECT_EQ(midi::CloseOutput(out), midi::kInvalidHandle);
}

TEST_F(MidiPorts, APortPulledOutStaysDeadToItsHandlesWhenItComesBack)
{
    // The temporary arrays live until the end of this full expression, long enough for the call.
    const Bytes reply = midi::LoopbackBackend::IdentityReply(std::array<std::uint8_t, 3>{0, 0x20, 0x46}.data(), 0x20,
                                                             std::array<std::uint8_t, 4>{1, 2, 3, 4}.data());
    loop->AddController("Stager", reply);
    Listener listener;
    midi::InputPort* in = nullptr;
    ASSERT_EQ(midi::OpenInput(Port(midi::ListInputs(), "Stager"), &listener, &in), midi::kOk);
    midi::StartInput(in);
    midi::OutputPort* out = nullptr;
    ASSERT_EQ(midi::OpenOutput(Port(midi::ListOutputs(), "Stager"), &out), midi::kOk);

    loop->RemovePort("Stager");
    // The note numbers 0A, 0B and 0C differ by phase, so a wrongly delivered message shows when it
    // slipped through.
    loop->Feed("Stager", {0x90, 0x0A, 0x7F});
    loop->Drain();
    EXPECT_EQ(midi::SendShortMessage(out, 0x7F07B0), midi::kError);

    // Back under the same name: a new port, which the old handles do not reach.
    loop->AddController("Stager", reply);
    loop->Feed("Stager", {0x90, 0x0B, 0x7F});
    loop->Drain();
    EXPECT_EQ(midi::SendShortMessage(out, 0x7F07B0), midi::kError);
    EXPECT_EQ(loop->SentTo("Stager"), std::vector<Bytes>{});
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.shorts, std::vector<std::uint32_t>{}) << "the pulled-out port still delivered";
    }
    // Opened again, it works as any port.
    Listener again;
    midi::InputPort* in2 = nullptr;
    ASSERT_EQ(midi::OpenInput(Port(midi::ListInputs(), "Stager"), &again, &in2), midi::kOk);
    midi::StartInput(in2);
    midi::OutputPort* out2 = nullptr;
    ASSERT_EQ(midi::OpenOutput(Port(midi::ListOutputs(), "Stager"), &out2), midi::kOk);
    loop->Feed("Stager", {0x90, 0x0C, 0x7F});
    loop->Drain();
    EXPECT_EQ(midi::SendShortMessage(out2, 0x7F07B0), midi::kOk);
    {
        std::lock_guard<std::mutex> lock(again.mutex);
        EXPECT_EQ(again.shorts, std::vector<std::uint32_t>{0x7F0C90});
    }
    // The handles of the pulled-out port still have to be closed, and close as normally as the new
    // ones.
    for (midi::InputPort* port : {in, in2}) {
        midi::StopInput(port);
        EXPECT_EQ(midi::CloseInput(port), midi::kOk);
    }
    for (midi::OutputPort* port : {out, out2})
        EXPECT_EQ(midi::CloseOutput(port), midi::kOk);
}

TEST_F(MidiPorts, ControllerAnswersTheIdentityRequest)
{
    const std::uint8_t maker[3] = {0x00, 0x20, 0x3C};
    const std::uint8_t firmware[4] = {0x01, 0x02, 0x03, 0x04};
    const Bytes reply = midi::LoopbackBackend::IdentityReply(maker, 0x20, firmware);
    ASSERT_EQ(reply.size(), 37u);
    loop->AddController("Stager", reply);
    Listener listener;
    midi::InputPort* in = nullptr;
    ASSERT_EQ(midi::OpenInput(Port(midi::ListInputs(), "Stager"), &listener, &in), midi::kOk);
    Buffer a;
    // Queued before the request is sent, because a reply with no buffer waiting would be dropped;
    // 256 bytes hold all 37.
    Queue(in, a);
    midi::StartInput(in);
    midi::OutputPort* out = nullptr;
    ASSERT_EQ(midi::OpenOutput(Port(midi::ListOutputs(), "Stager"), &out), midi::kOk);
    midi::SendShortMessage(out, 0x7F07B0); // no answer to anything else
    std::uint8_t request[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    midi::LongBuffer header{request, sizeof request};
    midi::PrepareOutputBuffer(out, &header);
    midi::SendLongMessage(out, &header);
    loop->Drain();
    EXPECT_EQ(listener.sysex, (std::vector<Bytes>{reply}));
    EXPECT_EQ(reply[8], 0x20);
    EXPECT_EQ(reply[11], 0x01);
    midi::CloseOutput(out);
    Release(in, {&a});
}

TEST(MidiAlsa, WithoutSequencerListsNothingAndFailsNothing)
{
    if (midi::AlsaBackend::HasSequencer())
        GTEST_SKIP() << "this machine has a sequencer";
    midi::AlsaBackend alsa;
    EXPECT_TRUE(alsa.ListInputs().empty());
    EXPECT_TRUE(alsa.ListOutputs().empty());
    midi::PortCaps port;
    port.address = "24:0";
    std::unique_ptr<midi::BackendOutput> out;
    EXPECT_EQ(alsa.OpenOutput(port, &out), midi::kBadPort);
    EXPECT_EQ(out, nullptr);
}

TEST(MidiAlsa, ListingSkipsSystemThroughAndOwnClientsAndNamesByAddress)
{
    constexpr unsigned kReadable = 0x01 | 0x20; // read, subscribe read
    constexpr unsigned kWritable = 0x02 | 0x40; // write, subscribe write
    constexpr unsigned kNoExport = 0x80;
    using Port = midi::AlsaBackend::SeqPort;
    // The first two rows are listed in the directions their bits allow. Each other row is kept out
    // for one reason: system client, through client, own client, no-export bit, or a read bit
    // without its subscribe bit.
    const struct {
        Port port;
        bool input, output;
    } cases[] = {
        {{24, "nanoPAD", false, 0, "nanoPAD MIDI 1", kReadable | kWritable}, true, true},
        {{28, "Synth", false, 0, "Synth In", kWritable}, false, true},
        {{0, "System", false, 1, "Announce", kReadable}, false, false},
        {{14, "Midi Through", false, 0, "Midi Through Port-0", kReadable | kWritable}, false, false},
        {{129, "Pavo", true, 0, "Pavo input", kReadable | kWritable}, false, false},
        {{130, "Hidden", false, 0, "Private", kReadable | kNoExport}, false, false},
        {{131, "Half", false, 0, "Read only, no subscription", 0x01}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(midi::AlsaBackend::IsListed(c.port, true), c.input) << c.port.portName;
        EXPECT_EQ(midi::AlsaBackend::IsListed(c.port, false), c.output) << c.port.portName;
    }
    // Two devices with the same port name: client and port numbers are appended, so client 24,
    // port 0 gives "MIDI 1 24:0".
    const midi::PortCaps a = midi::AlsaBackend::Describe({24, "nanoPAD", false, 0, "MIDI 1", kReadable});
    const midi::PortCaps b = midi::AlsaBackend::Describe({28, "nanoKEY", false, 0, "MIDI 1", kReadable});
    EXPECT_EQ(a.name, "MIDI 1 24:0");
    EXPECT_EQ(a.address, "24:0");
    EXPECT_NE(a.name, b.name) << "repeated ALSA names become unique";
}

// An unknown name gives null, not a default backend, so a caller must check before using the
// result.
TEST(MidiBackends, ChosenByName)
{
    EXPECT_STREQ(midi::CreateBackend("alsa")->GetName(), "alsa");
    EXPECT_STREQ(midi::CreateBackend("loopback")->GetName(), "loopback");
    EXPECT_EQ(midi::CreateBackend("jack"), nullptr);
}

} // namespace
