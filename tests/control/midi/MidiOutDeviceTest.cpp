/*
 * Checks the bytes W32MidiOutDevice hands to its port and the trace lines it writes when a send
 * fails. The fixture adds one loopback output before a device is opened by name; the tests then
 * send and compare what the port received. Raw messages and framed system exclusive ones word
 * their failures differently, so both are checked.
 */
#include "control/midi/W32MidiOutDevice.h"

#include "tests/control/midi/MidiFixture.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint8_t kHeader[5] = {0x00, 0x20, 0x3C, 0x7F, 0x20};

class W32MidiOutput : public MidiTest {
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        loop->AddOutput("Stager");
    }
};

TEST_F(W32MidiOutput, SystemExclusiveIsFramedAroundTheHeader)
{
    W32MidiOutDevice out(L"Stager");
    ASSERT_TRUE(out.Open());
    EXPECT_FALSE(out.IsEnabled());
    EXPECT_TRUE(out.Enable());
    const std::uint8_t text[] = {0x01, 0x00, 0x08, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // The frame is 0xF0, the five header bytes, the payload and 0xF7, so these 11 payload bytes
    // give 18 in all.
    out.SendSysEx(kHeader, text, sizeof text);
    // A null payload is fine with length 0 and leaves just the 7-byte frame.
    out.SendSysEx(kHeader, nullptr, 0);
    out.SendIdentityRequest();
    out.SendShort(0xB0, 0x07, 0x7F);
    const auto sent = loop->SentTo("Stager");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x00, 0x20, 0x3C, 0x7F, 0x20, 0x01, 0x00, 0x08, 0x20, 0x20, 0x20, 0x20, 0x20,
                              0x20, 0x20, 0x20, 0xF7}));
    EXPECT_EQ(sent[1], (Bytes{0xF0, 0x00, 0x20, 0x3C, 0x7F, 0x20, 0xF7}));
    EXPECT_EQ(sent[2], (Bytes{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(sent[3], (Bytes{0xB0, 0x07, 0x7F}));
    EXPECT_TRUE(trace->Tagged().empty());
    EXPECT_TRUE(out.Open()) << "reopening clears enabled";
    EXPECT_FALSE(out.IsEnabled());
}

TEST_F(W32MidiOutput, PayloadLimit)
{
    W32MidiOutDevice out(L"Stager");
    ASSERT_TRUE(out.Open());
    Bytes payload(250, 0x11);
    // The largest payload that fits: 1 + 5 + 249 + 1 = 256 bytes. One more is refused whole, not
    // cut short.
    out.SendSysEx(kHeader, payload.data(), 249);
    out.SendSysEx(kHeader, payload.data(), 250);
    const auto sent = loop->SentTo("Stager");
    ASSERT_EQ(sent.size(), 1u) << "250 bytes would overrun the 256-byte buffer";
    EXPECT_EQ(sent[0].size(), 256u);
    EXPECT_EQ(sent[0].back(), 0xF7);
    EXPECT_EQ(trace->Tagged(), std::vector<std::wstring>{L"debug: Sysex payload of 250 bytes refused: at most 249 fit"});
}

TEST_F(W32MidiOutput, ClosedDeviceDropsWithTheResultCodeTraces)
{
    W32MidiOutDevice out(L"Gone");
    EXPECT_FALSE(out.Open()) << "no port of that name";
    out.SendShort(0xB0, 0x07, 0x7F);
    EXPECT_TRUE(trace->Tagged().empty()) << "a short message on a closed device says nothing";
    // The identity request reports in the wording of raw messages and SendSysEx in its own, hence
    // two different lines for the same closed device.
    out.SendIdentityRequest();
    out.SendSysEx(kHeader, nullptr, 0);
    EXPECT_EQ(trace->Tagged(), (std::vector<std::wstring>{L"debug: Got invalid handle",
                                                         L"debug: Got MIDI error: invalid handle"}));
}

TEST_F(W32MidiOutput, PrepareFailuresAreTracedPerResult)
{
    W32MidiOutDevice out(L"Stager");
    ASSERT_TRUE(out.Open());
    const std::uint8_t raw[] = {0xF0, 0xF7};
    // A null in the raw column means that SendRaw writes no line for that code, while SendSysEx
    // falls back to the bare number.
    const struct {
        midi::Result code;
        const wchar_t* raw;
        const wchar_t* sysex;
    } cases[] = {
        {midi::kNoMemory, L"debug: Got no mem", L"debug: Got MIDI error: no mem"},
        {midi::kInvalidParam, L"debug: Got invalid param", L"debug: Got MIDI error: invalid param"},
        {midi::kInvalidHandle, L"debug: Got invalid handle", L"debug: Got MIDI error: invalid handle"},
        {midi::kError, nullptr, L"debug: Got MIDI error: 1"},
    };
    for (const auto& c : cases) {
        // A new trace for each case keeps lines of earlier cases out of the comparison.
        ScopedTrace lines;
        loop->FailOutputCall(1, c.code);
        out.SendRaw(raw, sizeof raw);
        // The failure is armed again so that the second send fails as well.
        loop->FailOutputCall(1, c.code);
        out.SendSysEx(kHeader, nullptr, 0);
        std::vector<std::wstring> expected;
        if (c.raw)
            expected.push_back(c.raw);
        expected.push_back(c.sysex);
        EXPECT_EQ(lines->Tagged(), expected) << int(c.code);
    }
    EXPECT_TRUE(loop->SentTo("Stager").empty()) << "nothing is sent when preparing fails";
    // Drops whatever was traced so far, so only the line of the empty message is compared.
    trace->Clear();
    // No failure is armed here: the zero length alone brings the invalid-parameter line.
    out.SendRaw(raw, 0);
    EXPECT_EQ(trace->Tagged(), std::vector<std::wstring>{L"debug: Got invalid param"}) << "an empty raw message";
}

} // namespace
