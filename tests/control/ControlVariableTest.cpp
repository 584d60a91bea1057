/*
 * Tests the variables that tie a named value to a mapped channel. A marked channel change reaches
 * the variable through Notify, and a value set on a plain variable goes back to the channel
 * unmarked, so it causes no echo. Set from another thread, the value is stored at once but the
 * channel write waits in a queue until the room's next Update. Speed variables snap near normal
 * speed; jog variables add up encoder steps and ease toward that target by the program clock.
 */
#include "tests/control/RoomFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A channel that remembers the resolution it was given, as a MIDI channel would.
class ScaledChannel : public Channel {
public:
    void SetResolution(int value) override { resolution = value; }
    int resolution = 256;
};

TEST(SnapToNormalSpeed, SnapsOnlyStrictlyInsideTheDetent)
{
    // Values between 0.70 and 0.80, ends excluded, become 0.75: 0.71 snaps, 0.70 stays.
    const std::pair<float, float> cases[] = {
        {0.70f, 0.70f}, {0.71f, 0.75f}, {0.75f, 0.75f}, {0.79f, 0.75f},
        {0.80f, 0.80f}, {0.5f, 0.5f},   {0.0f, 0.0f},   {1.0f, 1.0f},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(SnapToNormalSpeed(in), out) << in;
}

using ControlVariableTest = RoomFixture;

TEST_F(ControlVariableTest, FollowsItsChannelAndWritesBackSilently)
{
    Channel* channel = Map(L"FXA_CC_1");
    channel->SetValue(0.4f, false);
    ControlVariable variable(L"FXA_CC_1", MakeFourCC("FXA1"));
    EXPECT_EQ(variable.GetChannel(), channel);
    EXPECT_EQ(variable.GetValue(), 0.4f) << "takes the channel's value when bound";
    Watch watch(channel);

    variable.SetValue(0.9f);
    EXPECT_EQ(channel->GetValue(), 0.9f);
    channel->Notify();
    EXPECT_EQ(watch.Count(), 0) << "the write-back leaves no mark";

    // From the channel: the variable takes the value and writes nothing back.
    struct CountingChannel : Channel {
        using Channel::Channel;
        // Counts the calls: one comes from the test itself, so a write-back by the variable would
        // make it two.
        void SetValue(float v, bool mark) override
        {
            ++sets;
            Channel::SetValue(v, mark);
        }
        int sets = 0;
    } counted(L"FXB_CC_1");
    room->AddMapping(L"FXB_CC_1", &counted);
    {
        ControlVariable other(L"FXB_CC_1", MakeFourCC("FXB1"));
        counted.SetValue(0.25f, true);
        counted.Notify();
        EXPECT_EQ(other.GetValue(), 0.25f);
        EXPECT_EQ(counted.sets, 1);
    }
    EXPECT_EQ(counted.CountObservers(), 0) << "a deleted variable detaches";

    ControlVariable unbound(L"NOT_MAPPED", MakeFourCC("NONE"));
    EXPECT_EQ(unbound.GetChannel(), nullptr);
    EXPECT_EQ(unbound.GetValue(), 0.0f);
    unbound.SetValue(0.6f);
    EXPECT_EQ(unbound.GetValue(), 0.6f);
}

TEST_F(ControlVariableTest, BindMovesToAnotherChannelWithoutTakingItsValue)
{
    Channel* first = Map(L"SCRATCH_A");
    Channel second(L"other");
    second.SetValue(0.8f, false);
    ControlVariable variable(L"SCRATCH_A", MakeFourCC("SCHA"));
    // Bind moves the observer only: the variable keeps 0 although second holds 0.8, and follows
    // from the next notification on.
    variable.Bind(&second);
    EXPECT_EQ(first->CountObservers(), 0);
    EXPECT_EQ(variable.GetValue(), 0.0f);
    second.SetValue(0.3f, true);
    second.Notify();
    EXPECT_EQ(variable.GetValue(), 0.3f);
    variable.Bind(nullptr);
    EXPECT_EQ(second.CountObservers(), 0);
}

TEST_F(ControlVariableTest, SpeedSnapsToNormalSpeed)
{
    Channel* channel = Map(L"SPEED_A");
    SpeedControlVariable speed(L"SPEED_A", MakeFourCC("SPDA"));
    // Each value differs from the one before; setting an equal value would not mark the channel,
    // and Notify would stay silent.
    for (auto [in, out] : {std::pair{0.72f, 0.75f}, {0.80f, 0.80f}, {0.79f, 0.75f}, {0.70f, 0.70f}}) {
        channel->SetValue(in, true);
        channel->Notify();
        EXPECT_EQ(speed.GetValue(), out) << in;
    }
}

TEST_F(ControlVariableTest, JogSumsEncoderStepsAndUnwraps)
{
    Channel* channel = Map(L"JOG_A");
    JogVariable jog(L"JOG_A", MakeFourCC("JOGA"));
    auto turn = [&](float value) {
        channel->SetValue(value, true);
        channel->Notify();
    };
    turn(0.10f);
    EXPECT_EQ(jog.GetTarget(), 0.0f) << "the first value only sets the reference";
    // A step is multiplied by 16, so 0.02 gives 0.32. A jump such as 0.86 is taken the short way
    // round, and the target goes 0.32, -1.92, -1.28.
    turn(0.12f);
    EXPECT_NEAR(jog.GetTarget(), 0.32f, 1e-5);
    turn(0.98f); // a jump of 0.86 is a wrap backwards: -0.14
    EXPECT_NEAR(jog.GetTarget(), 0.32f - 16 * 0.14f, 1e-4);
    turn(0.02f); // wrap forwards: +0.04
    EXPECT_NEAR(jog.GetTarget(), 0.32f - 16 * 0.14f + 0.64f, 1e-4);

    jog.SetValue(5.0f);
    EXPECT_NEAR(channel->GetValue(), 0.02f, 1e-6) << "a jog never writes back";
}

TEST_F(ControlVariableTest, JogSmoothingFollowsTheProgramClock)
{
    Channel* channel = Map(L"JOG_B");
    JogVariable jog(L"JOG_B", MakeFourCC("JOGB"));
    for (float v : {0.5f, 0.5625f}) { // one sixteenth of a turn: target 1
        channel->SetValue(v, true);
        channel->Notify();
    }
    ASSERT_NEAR(jog.GetTarget(), 1.0f, 1e-6);

    // Each call closes the gap to the target by 15 times the elapsed seconds: 30 ms gives 0.45,
    // then 0.45 + 0.55 * 0.45 = 0.6975. With 100 ms the factor is 1.5 and the value passes the
    // target, to about 1.151. This first second does not count.
    clock->milliseconds += 1000;
    jog.Smooth();
    EXPECT_EQ(jog.GetValue(), 0.0f) << "the first smoothing only sets the time";
    clock->milliseconds += 30;
    jog.Smooth();
    EXPECT_NEAR(jog.GetValue(), 0.45f, 1e-5);
    clock->milliseconds += 30;
    jog.Smooth();
    EXPECT_NEAR(jog.GetValue(), 0.45f + 0.55f * 0.45f, 1e-5);
    clock->milliseconds += 100; // a long gap overshoots: factor 1.5
    jog.Smooth();
    const float before = 0.45f + 0.55f * 0.45f;
    EXPECT_NEAR(jog.GetValue(), before + (1.0f - before) * 1.5f, 1e-5);
}

TEST_F(ControlVariableTest, JogSetsTheResolutionOfAChannelThatHasOne)
{
    ScaledChannel scaled;
    room->AddMapping(L"JOG_A", &scaled);
    // Construction alone passes the resolution on; no turn of the wheel is needed.
    JogVariable jog(L"JOG_A", MakeFourCC("JOGA"));
    EXPECT_EQ(scaled.resolution, JogVariable::kJogResolution);
}

} // namespace

namespace {

using ControlVariableWriteBackTest = RoomFixture;

// Sets the variable on a thread of its own and waits for it.
void SetElsewhere(Variable& variable, float value)
{
    // join returns only when SetValue is done, so the caller finds both the stored value and the
    // queued write.
    std::thread([&] { variable.SetValue(value); }).join();
}

TEST_F(ControlVariableWriteBackTest, AValueSetOffTheInterfaceThreadReachesTheChannelAtTheNextTick)
{
    Channel* channel = Map(L"FXA_CC_1");
    channel->SetValue(0.1f, false);
    ControlVariable variable(L"FXA_CC_1", MakeFourCC("FXA1"));
    Watch watch(channel);

    SetElsewhere(variable, 0.7f);
    EXPECT_EQ(variable.GetValue(), 0.7f) << "the value itself is set at once";
    EXPECT_EQ(channel->GetValue(), 0.1f) << "the channel waits for the tick";

    // Set twice before the tick: one write, of the latest value.
    SetElsewhere(variable, 0.8f);
    room->Update(0.0);
    EXPECT_EQ(channel->GetValue(), 0.8f);
    channel->Notify();
    EXPECT_EQ(watch.Count(), 0) << "the write-back stays silent";

    // The queue was emptied: a change of the channel is not overwritten.
    channel->SetValue(0.3f, false);
    room->Update(0.03);
    EXPECT_EQ(channel->GetValue(), 0.3f);
}

TEST_F(ControlVariableWriteBackTest, ADeletedVariableLeavesNoQueuedWrite)
{
    Channel* channel = Map(L"FXA_CC_2");
    channel->SetValue(0.2f, false);
    {
        ControlVariable variable(L"FXA_CC_2", MakeFourCC("FXA2"));
        // The write is queued here and withdrawn by the destructor, so the channel still holds 0.2
        // after the tick.
        SetElsewhere(variable, 0.9f);
    }
    // The tick would write through a deleted variable if its entry stayed.
    room->Update(0.0);
    EXPECT_EQ(channel->GetValue(), 0.2f);
}

TEST_F(ControlVariableWriteBackTest, AJogSetElsewhereQueuesNothing)
{
    Channel* channel = Map(L"JOG_A");
    channel->SetValue(0.5f, false);
    JogVariable jog(L"JOG_A", MakeFourCC("JOGA"));
    // A jog does not write back, from this thread or another, so the tick finds nothing to write
    // for it.
    SetElsewhere(jog, 3.0f);
    room->Update(0.0);
    EXPECT_EQ(channel->GetValue(), 0.5f);
}

// Run under ThreadSanitizer (make tsan): a render thread sets the variables
// every frame while this thread ticks the control room and the controller
// moves the same channels.
TEST_F(ControlVariableWriteBackTest, ARenderThreadSetsVariablesWhileTheRoomTicks)
{
    Channel* moving = Map(L"FXA_CC_1");
    Map(L"FXM_MIX");
    room->CreateStandardVariables();
    Variable* first = room->FindVariable(MakeFourCC("FXA1"));
    Variable* mix = room->FindVariable(MakeFourCC("FXMM"));
    std::atomic<bool> done{false};
    // The lambda holds references to locals, so the thread is joined before they go.
    std::thread render([&] {
        for (int frame = 0; frame < 2000; ++frame) {
            first->SetValue(float(frame % 100) / 100.0f);
            mix->SetValue(0.5f);
            (void)first->GetValue();
        }
        done = true;
    });
    int ticks = 0;
    // At least two ticks run even if the render thread has already finished.
    while (!done || ticks < 2) {
        controller.Queue(moving, float(ticks % 10) / 10.0f);
        room->Update(double(ticks) * 0.03);
        Tick();
        ++ticks;
    }
    render.join();
    // Flushes writes queued after the last tick. Only FXM_MIX is compared, because the controller
    // also moves FXA_CC_1 and its last writer is not fixed.
    room->Update(double(ticks) * 0.03);
    EXPECT_EQ(room->FindChannel(L"FXM_MIX")->GetValue(), 0.5f);
    room->DeleteStandardVariables();
}

} // namespace
