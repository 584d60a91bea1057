/*
 * Drives MIDI input devices through the fixture's `loop`, where Feed gives raw bytes to a named
 * port and Drain comes before each look at what arrived. Channel messages and system-exclusive
 * ones take different paths: the former wait in the device until Update, the latter reach the
 * receptors without one. A device is opened first and started second, and Stop ends both paths.
 */
#include "control/ControllerService.h"
#include "control/midi/W32MidiDevice.h"

#include "tests/control/midi/MidiFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Bytes = std::vector<std::uint8_t>;

class CapturingReceptor : public MidiReceptor {
public:
    void Receive(const std::uint8_t* bytes, int length) override
    {
        // Receive may run on another thread than the test's, so both methods take the lock.
        std::lock_guard<std::mutex> lock(mutex);
        // Copies the bytes, so a recorded message does not depend on the buffer once the call
        // returns.
        messages.emplace_back(bytes, bytes + length);
    }
    std::vector<Bytes> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

private:
    std::mutex mutex;
    std::vector<Bytes> messages;
};

class W32MidiInput : public MidiTest {
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        loop->AddInput("Keys");
        loop->AddInput("Pads");
    }
};

TEST_F(W32MidiInput, OpensThePortOfItsNameOnly)
{
    W32MidiDevice pads(L"Pads");
    EXPECT_TRUE(pads.Open());
    EXPECT_EQ(loop->CountOpenInputs(), 1);
    EXPECT_TRUE(pads.Open()) << "opening again closes first";
    // "Key" is only the beginning of "Keys", so a match by prefix would wrongly open a port here.
    W32MidiDevice missing(L"Key");
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.Start()) << "not open";
    EXPECT_FALSE(missing.IsAvailable());
    pads.Close();
    // One Close is enough after two Opens, because the second Open left no extra handle behind.
    EXPECT_EQ(loop->CountOpenInputs(), 0);
}

TEST_F(W32MidiInput, ShortMessagesWaitForTheTick)
{
    W32MidiDevice keys(L"Keys");
    ASSERT_TRUE(keys.Open());
    ASSERT_TRUE(keys.Start());
    EXPECT_TRUE(keys.IsAvailable());
    Channel* volume = ControllerService::Get()->FindChannel(L"midi:Keys:0:cc:7");
    ASSERT_EQ(volume, keys.GetChannel(L"0:cc:7"));
    ChannelRecorder heard(volume);
    // Status 0xB0 is a control change on channel 0. The second pair, 07 7F, has no status byte of
    // its own and reuses it. Both set controller 7, first to 64 and then to 127, and Update
    // reports just the last, 127 / 127 = 1.0.
    loop->Feed("Keys", {0xB0, 0x07, 0x40, 0x07, 0x7F});
    loop->Drain();
    EXPECT_TRUE(heard.heard.empty()) << "the driver's thread only queues";
    keys.Update(1.0);
    EXPECT_EQ(heard.heard, std::vector<float>{1.0f}) << "running status expanded, one flush";
    keys.Stop();
    EXPECT_FALSE(keys.IsAvailable());
    EXPECT_EQ(ControllerService::Get()->FindChannel(L"midi:Keys:0:cc:7"), nullptr) << "a stopped input is invisible";
    loop->Feed("Keys", {0xB0, 0x07, 0x00});
    loop->Drain();
    keys.Update(2.0);
    // The channel pointer found before Stop is still read here. Had the 0x00 fed after Stop been
    // applied, the value would now be 0.
    EXPECT_FLOAT_EQ(volume->GetValue(), 1.0f);
    keys.Close();
}

TEST_F(W32MidiInput, SystemExclusiveGoesToReceptorsAndBuffersReturn)
{
    W32MidiDevice keys(L"Keys");
    ASSERT_TRUE(keys.Open());
    ASSERT_TRUE(keys.Start());
    CapturingReceptor receptor;
    keys.AddReceptor(&receptor);
    loop->SetBurstSize(5);
    Bytes stream;
    for (int i = 0; i < 12; ++i) // more messages than buffers: each buffer is queued again
        stream.insert(stream.end(), {0xF0, 0x7E, std::uint8_t(i), 0x06, 0x02, 0xF7});
    loop->Feed("Keys", stream);
    loop->Drain();
    const auto messages = receptor.Messages();
    ASSERT_EQ(messages.size(), 12u);
    // The third byte is the loop counter, so finding 11 at index 11 of 12 messages shows that the
    // last one arrived whole and in its place.
    EXPECT_EQ(messages[11], (Bytes{0xF0, 0x7E, 11, 0x06, 0x02, 0xF7}));
    keys.Stop();
    loop->Feed("Keys", {0xF0, 0x01, 0xF7});
    loop->Drain();
    EXPECT_EQ(receptor.Messages().size(), 12u) << "Stop forgot the receptor";
    keys.Close();
}

TEST_F(W32MidiInput, DamagedInputIsLoggedOnceAndCountedAtStop)
{
    W32MidiDevice keys(L"Keys");
    ASSERT_TRUE(keys.Open());
    ASSERT_TRUE(keys.Start());
    CapturingReceptor receptor;
    keys.AddReceptor(&receptor);
    // 300 bytes with the 0xF0 and 0xF7 included, which is above the limit of 256 named in the log
    // line.
    Bytes overlong(300, 0x01);
    overlong.front() = 0xF0;
    overlong.back() = 0xF7;
    loop->Feed("Keys", overlong);
    // Status 0x90 cuts the message F0 01 short. The note 90 3C 7F is whole, but 0x12 then starts
    // another under running status and the next 0xF0 leaves it without its second data byte. With
    // the overlong one that makes three damaged messages.
    loop->Feed("Keys", {0xF0, 0x01, 0x90, 0x3C, 0x7F, 0x12});
    loop->Feed("Keys", {0xF0, 0x02, 0xF7});
    loop->Drain();
    EXPECT_EQ(receptor.Messages(), (std::vector<Bytes>{{0xF0, 0x02, 0xF7}})) << "only whole messages reach receptors";
    keys.Stop();
    EXPECT_EQ(trace->CountTagged(L"log: MIDI input Keys dropped a system-exclusive message that was cut short or longer "
                           L"than 256 bytes"),
              1);
    EXPECT_EQ(trace->CountTagged(L"log: MIDI input Keys dropped 3 damaged messages"), 1);
    keys.Update(1.0);
    keys.Close();
}

TEST_F(W32MidiInput, DestroyedWhileStartedLeavesNothingBehind)
{
    // On the heap, so that the test can destroy the device while it is started, with neither Stop
    // nor Close called.
    auto* keys = new W32MidiDevice(L"Keys");
    ASSERT_TRUE(keys->Open());
    ASSERT_TRUE(keys->Start());
    ASSERT_TRUE(keys->Start()) << "a second start queues no second set of buffers";
    loop->Feed("Keys", {0x90, 0x3C, 0x7F, 0xF0, 0x01, 0xF7});
    loop->Drain();
    delete keys; // the queued event and the five buffers go with it
    EXPECT_EQ(loop->CountOpenInputs(), 0);
}

TEST_F(W32MidiInput, StartFailsWhenThePortWentAway)
{
    W32MidiDevice keys(L"Keys");
    ASSERT_TRUE(keys.Open());
    keys.Close();
    EXPECT_FALSE(keys.Start());
    loop->RefuseOpen("Keys", midi::kAllocated);
    EXPECT_FALSE(keys.Open());
}

} // namespace
