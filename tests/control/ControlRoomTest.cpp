/*
 * Checks the control room's tables directly, with mappings added by hand instead of read from a
 * file: lookup of channels by name, the set of standard variables, and teardown. Mappings come
 * first, because CreateStandardVariables binds the variables to the channels mapped by then. The
 * room is a singleton, so a test that deletes it fetches a new one into the fixture's pointer.
 */
#include "control/MultiChannelAdapter.h"
#include "tests/control/RoomFixture.h"

#include <gtest/gtest.h>

namespace {

using ControlRoomTest = RoomFixture;

TEST_F(ControlRoomTest, FindChannelTakesTheFirstMappingOfAName)
{
    Channel first(L"a"), second(L"b");
    room->AddMapping(L"FULL_A", &first);
    room->AddMapping(L"FULL_A", &second);
    EXPECT_EQ(room->FindChannel(L"FULL_A"), &first);
    EXPECT_EQ(room->FindChannel(L"full_a"), nullptr);
    EXPECT_EQ(room->FindChannel(L"NOSUCH"), nullptr);
    EXPECT_EQ(room->FindVariable(MakeFourCC("MXAB")), nullptr) << "no variables before the set-up";
    // The room holds plain pointers to the two local channels, so the mappings are cleared before
    // those go out of scope.
    room->ClearMappings();
    EXPECT_EQ(room->FindChannel(L"FULL_A"), nullptr);
}

TEST_F(ControlRoomTest, StandardVariablesInTheirOrder)
{
    Channel* fx = Map(L"FXM_CC_2");
    // Set before the variables exist, since a variable takes over its channel's value when bound.
    // Unmapped ones keep their start value: 0.5 for MIX_AB, 1.0 for MIX_ABG, 0 for the others.
    fx->SetValue(0.3f, false);
    room->CreateStandardVariables();

    struct Expected {
        const wchar_t* name;
        FourCC id;
        float value;
    };
    const Expected table[] = {
        {L"FXA_CC_1", MakeFourCC("FXA1"), 0}, {L"FXA_CC_2", MakeFourCC("FXA2"), 0}, {L"FXB_CC_1", MakeFourCC("FXB1"), 0},
        {L"FXB_CC_2", MakeFourCC("FXB2"), 0}, {L"FXM_CC_1", MakeFourCC("FXM1"), 0}, {L"FXM_CC_2", MakeFourCC("FXM2"), 0.3f},
        {L"FXM_MIX", MakeFourCC("FXMM"), 0},  {L"FXF_CC_1", MakeFourCC("FXF1"), 0}, {L"FXF_CC_2", MakeFourCC("FXF2"), 0},
        {L"SPEED_A", MakeFourCC("SPDA"), 0},  {L"SPEED_B", MakeFourCC("SPDB"), 0},  {L"SCRATCH_A", MakeFourCC("SCHA"), 0},
        {L"SCRATCH_B", MakeFourCC("SCHB"), 0}, {L"JOG_A", MakeFourCC("JOGA"), 0},   {L"JOG_B", MakeFourCC("JOGB"), 0},
        {L"MIX_AB", MakeFourCC("MXAB"), 0.5f}, {L"MIX_ABG", MakeFourCC("MXAG"), 1.0f},
    };
    ASSERT_EQ(room->GetCount(), 17);
    IteratorPtr<Variable> it(room->CreateIterator());
    for (const Expected& e : table) {
        ASSERT_FALSE(it->IsDone());
        Variable* v = it->Current();
        EXPECT_STREQ(v->GetName(), e.name);
        EXPECT_EQ(v->GetId(), e.id);
        EXPECT_EQ(v->GetValue(), e.value) << FourCCToString(e.id);
        EXPECT_EQ(room->FindVariable(v->GetId()), v);
        it->Next();
    }
    EXPECT_STREQ(room->GetJogA()->GetName(), L"JOG_A");
    EXPECT_STREQ(room->GetJogB()->GetName(), L"JOG_B");
    EXPECT_EQ(room->GetCrossfaderAdapter()->GetName(), L"MultiAdapterAB");
    EXPECT_EQ(room->GetCrossfaderAdapter()->GetCount(), 1) << "no BLEND_UI mapped";
    EXPECT_EQ(room->GetCrossfader()->GetName(), L"unnamed");
    EXPECT_EQ(room->FindVariable(MakeFourCC("NONE")), nullptr);
}

// Variables and the crossfader observe mapped channels that the room itself
// owns ("MULTI" adapters): deleting the room must detach them first.
TEST_F(ControlRoomTest, DeletingTheRoomDetachesBeforeDeletingExtraChannels)
{
    // Handed over to the room by AddExtraChannel. One adapter mapped under two names gets two
    // observers, and both must let go before the room deletes it.
    auto* group = new MultiChannelAdapter(L"BLEND_CC", false);
    group->AddChannel(controller.GetChannel(L"fader"));
    room->AddExtraChannel(group);
    room->AddMapping(L"BLEND_CC", group);
    room->AddMapping(L"SPEED_A", group);
    MapSlider();
    room->CreateStandardVariables();
    EXPECT_EQ(group->CountObservers(), 2); // the speed variable and the crossfader

    // Deletes the room and the adapter with it, so the checks look at channels that outlive them:
    // the slider, and the fader that the adapter had joined.
    SingletonRegistry::GetInstance().Remove(room, true);
    room = ControlRoom::GetInstance();
    EXPECT_EQ(slider.CountObservers(), 0);
    EXPECT_EQ(controller.GetChannel(L"fader")->CountObservers(), 0);
}

} // namespace
