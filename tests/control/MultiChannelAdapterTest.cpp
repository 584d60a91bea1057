/*
 * Checks how a MultiChannelAdapter keeps a group of channels on one value. A flush of one member
 * carries its value to the other members and to the adapter's own observers, while setting the
 * adapter writes down to the members without notifying theirs. The last test covers resolving
 * members by address and detaching from them on destruction.
 */
#include "control/MultiChannelAdapter.h"
#include "tests/control/ControlFixture.h"

#include <gtest/gtest.h>

namespace {

struct AdapterFixture : ::testing::Test {
    Channel fader{L"fader"};
    Channel slider{L"slider"};
    Channel knob{L"knob"};
    // Declared after the channels and so destroyed before them, because its destructor still has
    // to detach from its members.
    MultiChannelAdapter adapter{L"MultiAdapterAB", false};
    Watch faderWatch{&fader};
    Watch sliderWatch{&slider};
    Watch knobWatch{&knob};
    Watch adapterWatch{&adapter};

    void SetUp() override
    {
        adapter.AddChannel(&fader);
        adapter.AddChannel(&slider);
        adapter.AddChannel(&knob);
    }
};

TEST_F(AdapterFixture, MemberFlushMovesTheOthersWithoutEcho)
{
    slider.SetValue(0.3f, true);
    slider.Notify();
    EXPECT_EQ(fader.GetValue(), 0.3f);
    EXPECT_EQ(knob.GetValue(), 0.3f);
    EXPECT_EQ(adapter.GetValue(), 0.3f);
    EXPECT_EQ(adapterWatch.values, std::vector<float>{0.3f});
    EXPECT_EQ(sliderWatch.Count(), 1) << "the mover hears only its own flush";

    // The silent sets left no marks: the next flushes of the others are quiet.
    fader.Notify();
    knob.Notify();
    EXPECT_EQ(faderWatch.Count(), 0);
    EXPECT_EQ(knobWatch.Count(), 0);
    EXPECT_EQ(adapterWatch.Count(), 1);
}

TEST_F(AdapterFixture, SetValueReachesEveryMemberSilently)
{
    adapter.SetValue(0.5f, false);
    EXPECT_EQ(fader.GetValue(), 0.5f);
    EXPECT_EQ(slider.GetValue(), 0.5f);
    EXPECT_EQ(adapterWatch.Count(), 0);

    adapter.SetValue(0.5f, true);
    EXPECT_EQ(adapterWatch.values, std::vector<float>{0.5f}) << "told at once, also when unchanged";
    // Notify flushes a pending change, so a mark left on a member by either SetValue would be
    // counted here.
    for (Channel* c : {&fader, &slider, &knob})
        c->Notify();
    EXPECT_EQ(faderWatch.Count() + sliderWatch.Count() + knobWatch.Count(), 0);
}

TEST(MultiChannelAdapter, DetachesFromMembersAndAddsByAddress)
{
    FakeControllerSource source(L"midi", L"A");
    Channel* member = nullptr;
    {
        MultiChannelAdapter adapter(L"GROUP", false);
        EXPECT_EQ(adapter.GetName(), L"GROUP");
        // The test creates one midi source, so index 0 resolves and index 1 does not; the failed
        // adds leave the count at 1.
        EXPECT_TRUE(adapter.AddChannelByAddress(L"midi:0:0:cc:7"));
        EXPECT_FALSE(adapter.AddChannelByAddress(L"midi:1:0:cc:7"));
        EXPECT_FALSE(adapter.AddChannelByAddress(L"nonsense"));
        ASSERT_EQ(adapter.GetCount(), 1);
        member = adapter.GetFirst();
        EXPECT_EQ(member->CountObservers(), 1);
    }
    EXPECT_EQ(member->CountObservers(), 0);
}

} // namespace
