/*
 * Drives ReWireDevice against a scripted host through start, polling and stop. Start opens the
 * library, asks for a running mixer, loads the device, connects the port and sends a start code; a
 * failure at one step must undo the earlier ones. Update reads the port, queues its MIDI and
 * delivers it in the same tick. Stop sends the end code and waits for an answer on the fake clock,
 * so a timeout of seconds costs no real time.
 */
#include "control/midi/ReWireDevice.h"

#include "tests/control/midi/MidiFixture.h"
#include "platform/rewire/ScriptedHost.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

class EventSniffer : public MidiSniffer {
public:
    void Receive(const MidiEvent& e) override { events.push_back({e.status, e.data1, e.data2}); }
    std::vector<Bytes> events;
};

class ReWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rewire::InstallLibrary(&host);
        // Stands in for the pause between two looks for the host's answer. It must advance the
        // fake clock, since the stop timeout is measured on it and would otherwise never run out.
        device.SetStopWait([this] {
            ++waits;
            clock->Advance(100);
        });
    }
    void TearDown() override
    {
        rewire::InstallLibrary(nullptr);
    }
    // Everything the device opened in the host is closed again.
    void ExpectNothingHeld()
    {
        EXPECT_FALSE(host.libraryOpen);
        EXPECT_FALSE(host.deviceLoaded);
        EXPECT_FALSE(host.portConnected);
        // The flags show only the final state; equal counts also catch a library opened twice and
        // closed once.
        EXPECT_EQ(host.opens, host.closes);
    }

    ScopedFakeSysTime clock{5000};
    ScopedTrace<> trace;
    rewire::ScriptedHost host;
    // Declared after the clock, trace and host, so it is destroyed before them.
    ReWireDevice device;
    int waits = 0;
};

TEST_F(ReWireTest, StartsTheLinkAndStopsOnTheHostsAnswer)
{
    EXPECT_TRUE(device.Open());
    ASSERT_TRUE(device.Start());
    EXPECT_TRUE(device.IsAvailable());
    EXPECT_EQ(device.GetName(), L"ReWire");
    EXPECT_EQ(host.loadedName, "Morivel");
    EXPECT_EQ(host.signature, "MRVL");
    EXPECT_EQ(host.sentCodes, std::vector<std::int32_t>{3});
    EXPECT_EQ(trace->CountTagged(L"debug: ReWire opened successfully"), 1);
    device.Stop(); // the host answers code 4 with code 6
    EXPECT_EQ(waits, 0) << "no wait once the host has answered";
    EXPECT_EQ(host.sentCodes, (std::vector<std::int32_t>{3, 4}));
    EXPECT_FALSE(device.IsAvailable());
    ExpectNothingHeld();
    // Stopping must leave no state behind that blocks another start.
    ASSERT_TRUE(device.Start()) << "a stopped link starts again";
    device.Stop();
}

TEST_F(ReWireTest, StopGivesUpAfterTenSecondsWithoutAnswer)
{
    host.stopAnswer = 0;
    ASSERT_TRUE(device.Start());
    device.Stop();
    // 100 waits of 100 ms add up to 10,000 ms.
    EXPECT_EQ(waits, 100) << "10 s in steps of 100 ms of program time";
    EXPECT_FALSE(device.IsLinkRunning());
    ExpectNothingHeld();
}

TEST_F(ReWireTest, HostCode255AlsoEndsTheLink)
{
    host.stopAnswer = 255;
    ASSERT_TRUE(device.Start());
    device.Stop();
    EXPECT_EQ(waits, 0);
    ExpectNothingHeld();
}

TEST_F(ReWireTest, PortMidiBecomesQueuedEvents)
{
    constexpr int kOwnCount = 99999; // the count field says the number of bytes
    // Running status is not supported by these cases: data bytes without a status are dropped. A
    // program change takes one data byte and gets 0 as its second, and the clock byte yields no
    // event. The smaller of the count and the bytes read is used, so 1000 over three bytes still
    // gives one note, 3 over five bytes leaves out the 0xD0 message, and a negative count gives
    // nothing.
    const struct {
        const char* what;
        Bytes data;
        int count;
        std::vector<Bytes> events;
    } cases[] = {
        {"mixed, with clock and program change", {0x90, 0x3C, 0x7F, 0xB0, 0x07, 0x40, 0xF8, 0xC0, 0x05}, kOwnCount,
         {{0x90, 0x3C, 0x7F}, {0xB0, 0x07, 0x40}, {0xC0, 0x05, 0x00}}},
        {"a message cut at the end", {0x90, 0x3C}, kOwnCount, {}},
        {"data bytes and sysex are skipped", {0x3C, 0xF0, 0x01, 0xF7, 0xE0, 0x00, 0x40}, kOwnCount, {{0xE0, 0x00, 0x40}}},
        {"the count says more than was read", {0x90, 0x3C, 0x7F}, 1000, {{0x90, 0x3C, 0x7F}}},
        {"the count says less", {0x90, 0x3C, 0x7F, 0xD0, 0x10}, 3, {{0x90, 0x3C, 0x7F}}},
        {"a negative count", {0x90, 0x3C, 0x7F}, -5, {}},
    };
    ASSERT_TRUE(device.Start());
    EventSniffer sniffer;
    device.AddSniffer(&sniffer);
    for (const auto& c : cases) {
        sniffer.events.clear();
        // The marker 99999 selects the call that derives the count from the data; other values are
        // passed on as a false count.
        if (c.count == kOwnCount)
            host.QueueMidi(c.data);
        else
            host.QueueMidiCounted(c.data, c.count);
        device.Update(1.0);
        EXPECT_EQ(sniffer.events, c.events) << c.what;
    }
    host.QueueCode(9);             // unknown codes are skipped
    host.QueueRaw({0x00, 0x00});   // shorter than a code: reading ends
    host.QueueMidi({0x90, 0x01, 0x01});
    sniffer.events.clear();
    device.Update(1.1);
    // Reading stops at the short record, so a second tick is given to reach the MIDI behind it.
    // The sniffer collects over both ticks, and the check does not depend on which one delivered
    // the note.
    device.Update(1.2);
    EXPECT_EQ(sniffer.events, (std::vector<Bytes>{{0x90, 0x01, 0x01}}));
    device.RemoveSniffer(&sniffer);
    device.Stop();
}

TEST_F(ReWireTest, ChannelsHearPortMidiAtTheTick)
{
    ASSERT_TRUE(device.Start());
    Channel* volume = device.GetChannel(L"0:cc:7");
    host.QueueMidi({0xB0, 0x07, 0x7F});
    device.Update(1.0);
    // One Update is enough: the port is read before the queue is decoded, so the value does not
    // lag a tick behind.
    EXPECT_FLOAT_EQ(volume->GetValue(), 1.0f);
    device.Stop();
}

TEST_F(ReWireTest, VanishedHostIsNoticedAtThePoll)
{
    ASSERT_TRUE(device.Start());
    host.Vanish();
    // The loss is noticed only when the port is polled, and the cleanup happens within that same
    // call.
    device.Update(1.0);
    EXPECT_EQ(trace->CountTagged(L"log: Error: ReWire port not connected any more. Mixer application quitted unexpectedly"), 1);
    EXPECT_FALSE(device.IsLinkRunning());
    EXPECT_TRUE(host.portConnected) << "a vanished port is forgotten, not disconnected";
    EXPECT_FALSE(host.deviceLoaded);
    EXPECT_FALSE(host.libraryOpen);
    // The link is already down, so Stop has nobody to tell and nothing to wait for.
    device.Stop();
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(host.sentCodes, std::vector<std::int32_t>{3}) << "no end code to a vanished host";
}

TEST_F(ReWireTest, FailedStartsUndoEverything)
{
    // The cases follow the order of the steps in Start, so each later one has more to undo. A null
    // line means that no log text is checked: a missing mixer is not treated as an error.
    const struct {
        const char* what;
        void (*script)(rewire::ScriptedHost&);
        const wchar_t* line;
    } cases[] = {
        {"library not loadable", [](rewire::ScriptedHost& h) { h.openResult = rewire::kLibraryNotLoadable; },
         L"log: Error opening ReWire: Unable to load ReWire dll (9)"},
        {"library too old", [](rewire::ScriptedHost& h) { h.openResult = rewire::kLibraryTooOld; },
         L"log: Error opening ReWire: ReWire DLL version is too old (101)"},
        {"library fails otherwise", [](rewire::ScriptedHost& h) { h.openResult = 42; },
         L"log: Error opening ReWire: 42"},
        {"mixer question fails", [](rewire::ScriptedHost& h) { h.mixerQueryResult = 17; },
         L"log: Error checking if an application is running: 17"},
        {"no mixer", [](rewire::ScriptedHost& h) { h.mixerRunning = false; }, nullptr},
        {"device does not load", [](rewire::ScriptedHost& h) { h.loadResult = 23; },
         L"log: Error loading ReWire device: 23"},
        {"port does not connect", [](rewire::ScriptedHost& h) { h.connectResult = 31; },
         L"log: Error connecting the ReWire port: 31"},
        {"start code not sent", [](rewire::ScriptedHost& h) { h.sendResult = 37; },
         L"log: Error starting the ReWire link: 37"},
    };
    for (const auto& c : cases) {
        rewire::ScriptedHost failing;
        c.script(failing);
        rewire::InstallLibrary(&failing);
        ScopedTrace lines;
        // Declared after its host, so the link is destroyed while the host still exists.
        ReWireDevice link;
        EXPECT_FALSE(link.Start()) << c.what;
        EXPECT_FALSE(link.IsAvailable()) << c.what;
        EXPECT_FALSE(failing.libraryOpen) << c.what;
        EXPECT_FALSE(failing.deviceLoaded) << c.what;
        EXPECT_FALSE(failing.portConnected) << c.what;
        if (c.line) {
            EXPECT_EQ(lines->CountTagged(c.line), 1) << c.what;
        }
        // Once the host behaves, the same device starts.
        failing = rewire::ScriptedHost();
        // The host was reset by assignment, in place, so the installed pointer still reaches it. A
        // successful start shows that the failed one left nothing half open in the device.
        EXPECT_TRUE(link.Start()) << c.what;
        link.Stop();
    }
    // The last case's host is gone with its scope, so the library is pointed back at the
    // fixture's.
    rewire::InstallLibrary(&host);
}

TEST_F(ReWireTest, MixerQuestionAndStopFailuresAreLogged)
{
    host.mixerQueryResult = 5;
    // This question opens the library for itself and must close it even when the answer is an
    // error. Its log text differs from the one Start writes for the same failure.
    EXPECT_FALSE(device.IsMixerRunning());
    EXPECT_EQ(trace->CountTagged(L"log: Error checking is a ReWire mixer application is running: 5"), 1);
    EXPECT_FALSE(host.libraryOpen);
    host.mixerQueryResult = rewire::kOk;
    ASSERT_TRUE(device.Start());
    // Set only after Start, because a failing send would already make the start fail.
    host.sendResult = 8;
    host.stopAnswer = 0;
    device.Stop();
    EXPECT_EQ(trace->CountTagged(L"log: Error trying to stop ReWire: 8"), 1);
    ExpectNothingHeld();
}

TEST_F(ReWireTest, ClosingFailureIsLogged)
{
    ASSERT_TRUE(device.Start());
    // The failure is only logged; Stop still returns normally.
    host.closeResult = 3;
    device.Stop();
    EXPECT_EQ(trace->CountTagged(L"log: Error closing ReWire: 3"), 1);
    // Restored so that the device's destruction does not meet the failure again.
    host.closeResult = rewire::kOk;
}

TEST_F(ReWireTest, DestroyingARunningLinkReleasesTheHost)
{
    {
        // Never stopped explicitly: the inner scope ends first, so the checks below see what the
        // destructor alone has released.
        ReWireDevice link;
        ASSERT_TRUE(link.Start());
    }
    EXPECT_FALSE(host.libraryOpen);
    EXPECT_FALSE(host.deviceLoaded);
    EXPECT_FALSE(host.portConnected);
}

} // namespace
