/*
 * Checks how a channel holds and announces a value, how an address text splits into kind, device,
 * index and spec, and how the controller service uses those parts to pick a source. FindChannel
 * goes from address to source to channel; Update then reaches the usable sources, whose channels
 * send marked changes to their observers. Fake sources enter the one shared service when built and
 * leave it when destroyed, so the order of their declarations decides their index.
 */
#include "control/ChannelAddress.h"
#include "control/ControllerService.h"
#include "tests/control/ControlFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Channel, StartsUnnamedAtZero)
{
    Channel unnamed;
    EXPECT_EQ(unnamed.GetName(), L"unnamed");
    EXPECT_EQ(unnamed.GetValue(), 0.0f);
    Channel named(L"bass");
    EXPECT_EQ(named.GetName(), L"bass");
    named.SetName(L"mid");
    EXPECT_EQ(named.GetName(), L"mid");
}

TEST(Channel, FlushFoldsMarkedChangesIntoOneNotification)
{
    Channel channel;
    Watch first(&channel);
    Watch second(&channel);

    // The second argument marks the change. Notify sends the current value once and clears the
    // mark, so 0.2 is lost and the observers hear only 0.7.
    channel.SetValue(0.2f, true);
    channel.SetValue(0.7f, true);
    EXPECT_EQ(first.Count(), 0) << "SetValue never calls observers";
    channel.Notify();
    EXPECT_EQ(first.values, std::vector<float>{0.7f});
    EXPECT_EQ(second.values, std::vector<float>{0.7f});

    channel.Notify();
    EXPECT_EQ(first.Count(), 1) << "the mark is cleared by the flush";

    channel.SetValue(0.7f, true);
    channel.Notify();
    EXPECT_EQ(first.Count(), 1) << "the value it already holds does not mark";

    channel.SetValue(0.3f, false);
    channel.Notify();
    EXPECT_EQ(first.Count(), 1) << "an unmarked change is silent";
    EXPECT_EQ(channel.GetValue(), 0.3f);
}

TEST(ChannelAddress, Parses)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* kind;
        const wchar_t* device;
        const wchar_t* spec;
        int index;
    };
    // An address needs two colons; whatever follows the second goes to spec whole, further colons
    // included. The index is 0 for an empty device, the number for a digit string such as 12 or
    // 999999999, and -1 for other text or for a string with far too many digits.
    const Case cases[] = {
        {L"audio", false, L"", L"", L"", -1},
        {L"audio:0", false, L"", L"", L"", -1},
        {L"audio:0:", true, L"audio", L"0", L"", 0},
        {L"audio:0:bass", true, L"audio", L"0", L"bass", 0},
        {L"midi::0:cc:7", true, L"midi", L"", L"0:cc:7", 0},
        {L"midi:12:omni:cc+:16", true, L"midi", L"12", L"omni:cc+:16", 12},
        {L"midi:ReWire:0:note:36", true, L"midi", L"ReWire", L"0:note:36", -1},
        {L"midi:999999999:x", true, L"midi", L"999999999", L"x", 999999999},
        {L"midi:123456789012345678901234567890:x", true, L"midi", L"123456789012345678901234567890", L"x", -1},
        {L"midi:-1:x", true, L"midi", L"-1", L"x", -1},
        {L"::", true, L"", L"", L"", 0},
    };
    for (const Case& c : cases) {
        ChannelAddress address;
        ASSERT_EQ(ChannelAddress::Parse(c.text, address), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(address.kind, c.kind) << c.text;
        EXPECT_EQ(address.device, c.device) << c.text;
        EXPECT_EQ(address.spec, c.spec) << c.text;
        EXPECT_EQ(address.index, c.index) << c.text;
    }
}

// Which source of a small table an address reaches, and with which spec.
TEST(ControllerService, FindChannelChoosesTheAddressedSource)
{
    // Among the midi sources a has index 0 and b index 1, as the stopped one in front is not
    // counted. Among the ui sources the one named "other" has index 1.
    FakeControllerSource stopped(L"midi", L"A", false);
    FakeControllerSource a(L"midi", L"A");
    FakeControllerSource b(L"midi", L"B");
    FakeControllerSource audio(L"audio", L"AudioControllerSource");
    FakeControllerSource one(L"ui", L"1");
    FakeControllerSource uiSecond(L"ui", L"other");
    ControllerService* service = ControllerService::Get();

    struct Case {
        const wchar_t* address;
        FakeControllerSource* source; // null: no channel
        const wchar_t* spec;
    };
    const Case cases[] = {
        {L"midi", nullptr, L""},
        {L"midi:0", nullptr, L""},
        {L"midi:0:0:cc:7", &a, L"0:cc:7"}, // the stopped input does not count
        {L"midi::0:cc:7", &a, L"0:cc:7"},
        {L"midi:1:omni:cc:1", &b, L"omni:cc:1"},
        {L"midi:B:omni:cc:1", &b, L"omni:cc:1"},
        {L"midi:A:x", &a, L"x"},
        {L"midi:2:x", nullptr, L""},
        {L"MIDI:0:x", nullptr, L""}, // kinds are case-sensitive
        {L"midi:b:x", nullptr, L""}, // so are names
        {L"audio:0:", &audio, L""},
        {L"audio:0:bass", &audio, L"bass"},
        {L"keyboard:0:F1", nullptr, L""},
        {L"ui:1:ID_SLIDER", &one, L"ID_SLIDER"}, // the name "1" matches before the index does
        {L"ui:123456789012345678901234567890:x", nullptr, L""},
    };
    for (const Case& c : cases) {
        // Emptied for each address, so that asked shows just the spec from this lookup.
        for (FakeControllerSource* s : {&stopped, &a, &b, &audio, &one, &uiSecond})
            s->asked.clear();
        Channel* channel = service->FindChannel(c.address);
        if (!c.source) {
            EXPECT_EQ(channel, nullptr) << c.address;
            continue;
        }
        ASSERT_NE(channel, nullptr) << c.address;
        EXPECT_EQ(c.source->asked, std::vector<std::wstring>{c.spec}) << c.address;
        EXPECT_EQ(channel, c.source->channels[c.spec].get()) << c.address;
    }
    EXPECT_TRUE(stopped.asked.empty());
}

TEST(ControllerService, DigitNamesBeyondTheIndexBoundAreNames)
{
    FakeControllerSource first(L"ui", L"first");
    FakeControllerSource longName(L"ui", L"123456789012345678901234567890");
    // Too many digits for an index, so only the name can match; falling back to index 0 would
    // reach first instead.
    Channel* channel = ControllerService::Get()->FindChannel(L"ui:123456789012345678901234567890:x");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(longName.asked, std::vector<std::wstring>{L"x"});
    EXPECT_TRUE(first.asked.empty());
}

TEST(ControllerService, UpdatesUsableSourcesAndForgetsDestroyedOnes)
{
    ControllerService* service = ControllerService::Get();
    // Counts are taken relative to the start, as the service is shared. The stopped source is in
    // the count even though it gets no updates.
    const int before = service->GetCount();
    FakeControllerSource usable(L"midi", L"A");
    FakeControllerSource stopped(L"midi", L"B", false);
    {
        FakeControllerSource gone(L"audio", L"x");
        EXPECT_EQ(service->GetCount(), before + 3);
    }
    EXPECT_EQ(service->GetCount(), before + 2);

    Channel* channel = service->FindChannel(L"midi:0:cc");
    // Declared after the source, so it detaches while the channel still exists.
    Watch watch(channel);
    channel->SetValue(0.4f, true);
    channel->SetValue(0.6f, true);
    // The first update delivers 0.6 and clears the mark, so the second has nothing to send.
    service->Update(1.5);
    service->Update(1.53);
    EXPECT_EQ(usable.updates, (std::vector<double>{1.5, 1.53}));
    EXPECT_TRUE(stopped.updates.empty());
    EXPECT_EQ(watch.values, std::vector<float>{0.6f}) << "one notification for the tick that saw the change";
}

} // namespace
