/*
 * Checks how MidiDevice turns spec texts into channels and driver events into channel values. A
 * test asks a portless device for a channel by its spec, pushes raw status and data bytes, and
 * calls Update, which decodes the queue; the channel or a ChannelRecorder then shows the result.
 * The time given to Update is the only clock here, so activity is tested without waiting. System
 * exclusive data goes to the receptors directly through DispatchSysEx, without a tick.
 */
#include "control/midi/MidiDevice.h"

#include "tests/control/midi/MidiFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A MIDI device without a port: tests push events as the driver would.
class BareMidiDevice : public MidiDevice {
public:
    BareMidiDevice() : MidiDevice(L"bare") {}
    bool Open() override { return true; }
    void Close() override {}
    bool Start() override
    {
        SetStarted(true);
        return true;
    }
    void Stop() override { SetStarted(false); }

    void Push(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0)
    {
        // The queue takes ownership of the event: it is freed with the device if no Update has
        // consumed it, as the last test checks.
        PushEvent(new MidiEvent{status, data1, data2});
    }
    // The cast is unchecked, so it relies on the device making MidiChannel objects; a null for a
    // bad spec stays null.
    MidiChannel* Get(const wchar_t* spec) { return static_cast<MidiChannel*>(GetChannel(spec)); }
};

TEST(MidiDeviceSpec, BadSpecsGiveNull)
{
    BareMidiDevice device;
    // Channels run from 0 to 15 and numbers from 0 to 127. The range check also holds for pb,
    // which does not use its number, and an overlong channel number is refused rather than wrapped
    // into range.
    for (const wchar_t* spec : {L"x", L"16:cc:7", L"-1:cc:7", L"0:cc:128", L"0:cc:-1", L"0:xx:1", L"0:pb:200",
                                L"99999999999999999999:cc:1", L"0:notes:1", L""})
        EXPECT_EQ(device.GetChannel(spec), nullptr) << spec;
}

TEST(MidiDeviceSpec, SpecsNameTheirSlots)
{
    BareMidiDevice device;
    MidiChannel* cc7 = device.Get(L"0:cc:7");
    ASSERT_NE(cc7, nullptr);
    EXPECT_EQ(cc7->GetName(), L"0:cc:7");
    EXPECT_EQ(cc7->GetResolution(), 256);
    EXPECT_NE(device.Get(L"omni:cc:7"), cc7);
    // Numbers follow C prefixes: 0x marks hexadecimal and a leading 0 octal, so different texts
    // can reach one slot.
    EXPECT_EQ(device.Get(L"0x0:cc:0x7"), cc7);
    EXPECT_EQ(device.Get(L"x:cc:7"), cc7) << "text that is no number reads as 0";
    EXPECT_EQ(device.Get(L"0:cc:07"), cc7) << "octal";
    // A missing number counts as 0.
    EXPECT_EQ(device.Get(L"0:cc"), device.Get(L"0:cc:0"));
    EXPECT_EQ(device.Get(L"omni:pb"), device.Get(L"omni:pb:5")) << "the number of pb is not used";
    EXPECT_NE(device.Get(L"3:activity"), device.Get(L"omni:activity"));
    EXPECT_NE(device.Get(L"0:at:7"), device.Get(L"0:note:7"));
    EXPECT_NE(device.Get(L"0:cat"), device.Get(L"0:pb"));
}

TEST(MidiDeviceSpec, ControllerModesComeFromTheLatestSpec)
{
    struct Case {
        const wchar_t* spec;
        int mode;
        bool wrap;
        bool fine;
    };
    // The sign after cc picks the mode and an x after it adds wrap; * is mode 2 with wrap built
    // in, and an unknown sign falls back to mode 0. The cases share one device on purpose: the
    // last one, after cc=x, also shows that wrap is cleared again.
    const Case cases[] = {
        {L"0:cc:5", 0, false, false},  {L"0:cc+:5", 2, false, false}, {L"0:cc*:5", 2, true, false},
        {L"0:cc-:5", 3, false, false}, {L"0:cc_:5", 4, false, false}, {L"0:cc=:5", 5, false, false},
        {L"0:cc|:5", 1, false, true},  {L"0:cc=x:5", 5, true, false}, {L"0:cc?:5", 0, false, false},
    };
    BareMidiDevice device;
    MidiChannel* first = device.Get(L"0:cc:5");
    for (const Case& c : cases) {
        MidiChannel* channel = device.Get(c.spec);
        EXPECT_EQ(channel, first) << c.spec;
        EXPECT_EQ(channel->GetControlMode(), c.mode) << c.spec;
        EXPECT_EQ(channel->GetWrap(), c.wrap) << c.spec;
        EXPECT_EQ(channel->Get14Bit(), c.fine) << c.spec;
    }
    EXPECT_EQ(first->GetName(), L"0:cc:5") << "the name is the address text that created it";
}

TEST(MidiDeviceSpec, NoteAndNotePlusShareTheFirstOnesToggle)
{
    BareMidiDevice device;
    // Unlike controller modes, toggle is fixed by whichever spec creates the channel: note 36 is
    // first asked for with a plus and stays a toggle, note 37 without one and never becomes one.
    EXPECT_TRUE(device.Get(L"0:note+:36")->GetToggle());
    EXPECT_EQ(device.Get(L"0:note:36"), device.Get(L"0:note+:36"));
    EXPECT_TRUE(device.Get(L"0:note:36")->GetToggle());
    EXPECT_FALSE(device.Get(L"0:note:37")->GetToggle());
    EXPECT_FALSE(device.Get(L"0:note+:37")->GetToggle());
}

// One control change on a channel that holds start: the value it gets.
struct DecodeCase {
    const wchar_t* spec;
    float start;
    std::uint8_t value;
    double expected;
};

TEST(MidiDeviceDecode, ControlChangeModes)
{
    // One step of a 7-bit controller: 0 to 127 spans 127 intervals.
    const double s = 1.0 / 127;
    // Worked deltas: cc+ reads 1 to 64 as up and 65 to 127 as value - 128, so 65 is -63 and 127 is
    // -1. cc- takes bit 6 as the sign, so 67 is -3, and cc_ turns that round. cc= counts from 64,
    // so 63 is -1 and 70 is +6. Without wrap the sum is clamped to 0..1 (0.5 + 64/127 gives 1.0);
    // with wrap it passes the end by a whole turn, so 1.0 + s gives s.
    const DecodeCase cases[] = {
        {L"0:cc:1", 0.0f, 127, 1.0},
        {L"0:cc:1", 0.0f, 64, 64 * s},
        {L"0:cc:1", 0.7f, 0, 0.0},
        {L"0:cc+:1", 0.5f, 1, 0.5 + s},
        {L"0:cc+:1", 0.5f, 127, 0.5 - s},
        {L"0:cc+:1", 0.5f, 0, 0.5},
        {L"0:cc+:1", 0.5f, 64, 1.0},
        {L"0:cc+:1", 0.5f, 65, 0.5 - 63 * s},
        {L"0:cc+:1", 0.1f, 100, 0.0},
        {L"0:cc*:1", 1.0f, 1, s},
        {L"0:cc*:1", 0.0f, 127, 1.0 - s},
        {L"0:cc-:1", 0.5f, 3, 0.5 + 3 * s},
        {L"0:cc-:1", 0.5f, 67, 0.5 - 3 * s},
        {L"0:cc-x:1", 0.0f, 65, 1.0 - s},
        {L"0:cc_:1", 0.5f, 3, 0.5 - 3 * s},
        {L"0:cc_:1", 0.5f, 67, 0.5 + 3 * s},
        {L"0:cc_x:1", 0.99f, 66, 0.99 + 2 * s - 1.0},
        {L"0:cc=:1", 0.0f, 63, 0.0},
        {L"0:cc=x:1", 0.0f, 63, 1.0 - s},
        {L"0:cc=:1", 0.5f, 70, 0.5 + 6 * s},
        {L"0:cc=:1", 0.98f, 127, 1.0},
    };
    for (const DecodeCase& c : cases) {
        // A new device for each case, since mode and value live in the channel and would carry
        // over to the next one.
        BareMidiDevice device;
        MidiChannel* channel = device.Get(c.spec);
        channel->SetValue(c.start, false);
        device.Push(0xB0, 1, c.value);
        device.Update(1.0);
        EXPECT_NEAR(channel->GetValue(), c.expected, 1e-6) << c.spec << " from " << c.start << " by " << int(c.value);
    }
}

TEST(MidiDeviceDecode, ResolutionScalesSevenBitValues)
{
    BareMidiDevice device;
    MidiChannel* jog = device.Get(L"0:cc+:1");
    static_cast<Channel*>(jog)->SetResolution(4096); // as a jog variable asks of its channel
    jog->SetValue(0.5f, false);
    device.Push(0xB0, 1, 10);
    device.Update(1.0);
    // The step shrinks as the resolution grows: the default 256 divides by 127 and 4096 by 2047,
    // both resolution / 2 - 1.
    EXPECT_NEAR(jog->GetValue(), 0.5 + 10.0 / 2047, 1e-6);
}

TEST(MidiDeviceDecode, FourteenBitSequence)
{
    BareMidiDevice device;
    MidiChannel* fine = device.Get(L"0:cc|:1");
    // Controller 1 carries the upper seven bits and controller 33, which is 1 + 32, the lower
    // seven. Each message replaces its own half and keeps the other: 64 * 128 = 8192, then + 127 =
    // 8319, then the upper half drops to 0 and leaves 127.
    const struct {
        std::uint8_t controller, value;
        int expected;
    } steps[] = {{1, 64, 8192}, {33, 127, 8319}, {1, 0, 127}, {33, 0, 0}};
    for (const auto& step : steps) {
        device.Push(0xB0, step.controller, step.value);
        device.Update(1.0);
        EXPECT_NEAR(fine->GetValue(), step.expected / 16383.0, 1e-7) << int(step.controller) << "," << int(step.value);
    }
}

TEST(MidiDeviceDecode, ControllerAboveThirtyOneWithoutFourteenBitPartner)
{
    BareMidiDevice device;
    MidiChannel* plain1 = device.Get(L"0:cc:1");
    MidiChannel* own33 = device.Get(L"0:cc:33");
    // Controller 33 is the lower half of controller 1 only when that channel is in 14-bit mode;
    // here it is a controller of its own.
    device.Push(0xB0, 33, 127);
    device.Update(1.0);
    EXPECT_FLOAT_EQ(own33->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(plain1->GetValue(), 0.0f);
}

TEST(MidiDeviceDecode, OmniAndOwnChannelBothHearAMessage)
{
    BareMidiDevice device;
    // Recorders are declared after the device so that they are destroyed first, while the channels
    // they unregister from still exist.
    ChannelRecorder omni(device.Get(L"omni:cc:7"));
    ChannelRecorder own(device.Get(L"0:cc:7"));
    ChannelRecorder other(device.Get(L"1:cc:7"));
    // The low four bits of the status are the channel, so 0xB0 is a control change on channel 0.
    device.Push(0xB0, 7, 127);
    device.Update(1.0);
    EXPECT_EQ(omni.heard, std::vector<float>{1.0f});
    EXPECT_EQ(own.heard, std::vector<float>{1.0f});
    EXPECT_TRUE(other.heard.empty());
}

TEST(MidiDeviceDecode, OneFlushPerTickWithTheLastValue)
{
    BareMidiDevice device;
    ChannelRecorder volume(device.Get(L"0:cc:7"));
    device.Push(0xB0, 7, 10);
    device.Push(0xB0, 7, 127);
    device.Update(1.0);
    // A tick without new events must not notify again.
    device.Update(1.03);
    EXPECT_EQ(volume.heard, std::vector<float>{1.0f});
}

TEST(MidiDeviceDecode, NotesFlushAtOnce)
{
    BareMidiDevice device;
    ChannelRecorder plain(device.Get(L"0:note:36"));
    ChannelRecorder toggle(device.Get(L"0:note+:37"));
    // A note-on with velocity 0 counts as a note-off. Each sounding note-on flips the toggle, so
    // its two give 1 and then 0. All events arrive in one tick, yet none are merged as controller
    // values are.
    const MidiEvent events[] = {{0x90, 36, 100}, {0x80, 36, 0}, {0x90, 36, 1}, {0x90, 36, 0},
                                {0x90, 37, 100}, {0x80, 37, 0}, {0x90, 37, 100}, {0x90, 37, 0}};
    for (const MidiEvent& e : events)
        device.Push(e.status, e.data1, e.data2);
    device.Update(1.0);
    EXPECT_EQ(plain.heard, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f})) << "velocity does not scale a note";
    EXPECT_EQ(toggle.heard, (std::vector<float>{1.0f, 0.0f})) << "note-offs leave a toggle alone";
    EXPECT_FLOAT_EQ(device.Get(L"0:note+:37")->GetValue(), 0.0f);
}

TEST(MidiDeviceDecode, BendAndAftertouch)
{
    BareMidiDevice device;
    MidiChannel* bend = device.Get(L"2:pb");
    MidiChannel* pressure = device.Get(L"2:cat");
    MidiChannel* key = device.Get(L"omni:at:60");
    MidiChannel* program = device.Get(L"2:cc:5");
    // The first data byte is the low half, so this is 64 * 128 = 8192, the middle. It must read as
    // 0.5, which a plain division by 16383 would miss (0.50003), while the full 16383 below must
    // still reach 1.0.
    device.Push(0xE2, 0, 64);
    // Channel pressure has a single data byte; the second is left at its default of 0.
    device.Push(0xD2, 127);
    // Sent on channel 5, and heard because the spec says omni.
    device.Push(0xA5, 60, 64);
    device.Push(0xC2, 5); // program change moves nothing
    device.Update(1.0);
    EXPECT_FLOAT_EQ(bend->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(pressure->GetValue(), 1.0f);
    EXPECT_NEAR(key->GetValue(), 64.0 / 127, 1e-6);
    EXPECT_FLOAT_EQ(program->GetValue(), 0.0f);
    device.Push(0xE2, 127, 127);
    device.Update(1.1);
    EXPECT_FLOAT_EQ(bend->GetValue(), 1.0f);
}

TEST(MidiDeviceDecode, ActivityFollowsTheTickTime)
{
    BareMidiDevice device;
    ChannelRecorder omni(device.Get(L"omni:activity:0"));
    ChannelRecorder own(device.Get(L"3:activity"));
    ChannelRecorder quiet(device.Get(L"4:activity"));
    device.Push(0xB3, 1, 1);
    device.Update(10.0);
    EXPECT_EQ(omni.heard, std::vector<float>{1.0f});
    EXPECT_EQ(own.heard, std::vector<float>{1.0f});
    device.Update(10.2);
    EXPECT_EQ(omni.heard.size(), 1u) << "still active at 0.2 s";
    device.Push(0xF8, 0); // the timing clock is no activity
    // The message came at 10.0, so activity ends somewhere after 0.2 s and by 0.25 s. If the clock
    // byte counted, it would keep the channels active here.
    device.Update(10.25);
    EXPECT_EQ(omni.heard, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(own.heard, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_TRUE(quiet.heard.empty());
}

class RecordingReceptor : public MidiReceptor {
public:
    explicit RecordingReceptor(std::vector<int>* order, int id) : m_order(order), m_id(id) {}
    // Packs receiver and length into one number: 137 is receptor 1 with 37 bytes. This stays
    // readable for lengths below 100.
    void Receive(const std::uint8_t*, int length) override { m_order->push_back(m_id * 100 + length); }

private:
    std::vector<int>* m_order;
    int m_id;
};

class RecordingSniffer : public MidiSniffer {
public:
    void Receive(const MidiEvent& event) override { statuses.push_back(event.status); }
    std::vector<int> statuses;
};

TEST(MidiDeviceReceivers, ReceptorsInOrderAndSniffersAfterEachEvent)
{
    BareMidiDevice device;
    std::vector<int> order;
    RecordingReceptor a(&order, 1), b(&order, 2);
    device.AddReceptor(&a);
    device.AddReceptor(&b);
    const std::uint8_t reply[37] = {0xF0};
    // Receptors are called within DispatchSysEx in the order they were added, so no Update is
    // needed before the check.
    device.DispatchSysEx(reply, 37);
    device.RemoveReceptor(&a);
    device.DispatchSysEx(reply, 6);
    EXPECT_EQ(order, (std::vector<int>{137, 237, 206}));

    RecordingSniffer sniffer;
    device.AddSniffer(&sniffer);
    device.Push(0x90, 1, 1);
    device.Push(0xF8, 0);
    device.Update(1.0);
    EXPECT_EQ(sniffer.statuses, (std::vector<int>{0x90, 0xF8})) << "also events nobody asked for";
    // The sniffer is destroyed before the device, so it is taken off the list first.
    device.RemoveSniffer(&sniffer);
}

TEST(MidiDeviceReceivers, QueuedEventsDieWithTheDevice)
{
    auto* device = new BareMidiDevice;
    device->Get(L"0:cc:1");
    auto* event = new MidiEvent{0xB0, 1, 1};
    device->PushEvent(event);
    // Counting starts after the event is allocated, so what it sees is the release by the device's
    // destructor. Afterwards the pointer serves only as an address to look up.
    AllocationCount count;
    delete device;
    EXPECT_EQ(count.TimesFreed(event), 1);
}

} // namespace
