/*
 * Moves a room's crossfader from each of its inputs and checks that the room variable, the
 * crossfader, the controller's fader channel and the on-screen slider end up where they should.
 * Inputs are mapped first, then Start creates the variables, and Move pushes one value and runs a
 * tick. Watches on the fader and slider channels count notifications, which tells a silent write
 * from an echo. Values are compared exactly, except in the stepped fade, where float sums build
 * up.
 */
#include "control/MultiChannelAdapter.h"
#include "tests/control/RoomFixture.h"

#include <gtest/gtest.h>

namespace {

// The crossfader wired as the set-up wires it: the controller's fader, the
// full-side buttons, the fade speed and fader start, and the on-screen slider.
class CrossfaderTest : public RoomFixture {
public:
    CrossfaderTest()
    {
        fullA = Map(L"FULL_A");
        fullB = Map(L"FULL_B");
        fader = Map(L"BLEND_CC");
        MapSlider();
    }

    // Must run before mix or crossfader is used, as both are null until then. A test that wants to
    // hear the set-up itself attaches its Watch first.
    void Start()
    {
        room->CreateStandardVariables();
        mix = room->FindVariable(MakeFourCC("MXAB"));
        crossfader = room->GetCrossfader();
    }
    // A control moved, heard at the next tick. The controller's values, like
    // MIDI input, reach their channels only when its source updates; the
    // on-screen slider holds its new value at once.
    void Move(Channel* channel, float value)
    {
        if (channel == &slider)
            channel->SetValue(value, true);
        else
            controller.Queue(channel, value);
        Tick();
    }

    Channel* fullA = nullptr;
    Channel* fullB = nullptr;
    Channel* fader = nullptr;
    Variable* mix = nullptr;
    MixChannel* crossfader = nullptr;
};

TEST_F(CrossfaderTest, SetUpPutsEverythingAtTheMiddle)
{
    Watch faderWatch(fader);
    Watch sliderWatch(&slider);
    Start();
    for (float v : {mix->GetValue(), crossfader->GetValue(), fader->GetValue(), slider.GetValue()})
        EXPECT_EQ(v, 0.5f);
    Tick();
    EXPECT_EQ(faderWatch.Count() + sliderWatch.Count(), 0) << "the program's 0.5 is written silently";
    EXPECT_EQ(room->GetCrossfaderAdapter()->GetCount(), 2);
}

TEST_F(CrossfaderTest, ControllerFaderMovesTheSliderAndTheVariable)
{
    Start();
    Watch sliderWatch(&slider);
    Move(fader, 0.3f);
    EXPECT_EQ(crossfader->GetValue(), 0.3f);
    EXPECT_EQ(slider.GetValue(), 0.3f);
    EXPECT_EQ(mix->GetValue(), 0.3f);
    EXPECT_EQ(sliderWatch.Count(), 0) << "the slider is set silently";
    Tick();
    EXPECT_EQ(mix->GetValue(), 0.3f);
}

TEST_F(CrossfaderTest, OnScreenSliderMovesTheFaderChannelSilently)
{
    Start();
    Watch faderWatch(fader);
    Watch sliderWatch(&slider);
    Move(&slider, 0.8f);
    EXPECT_EQ(crossfader->GetValue(), 0.8f);
    EXPECT_EQ(fader->GetValue(), 0.8f);
    EXPECT_EQ(mix->GetValue(), 0.8f);
    EXPECT_EQ(faderWatch.Count(), 0);
    // Move sets the slider with notification on, so its Watch hears 0.8 once; a second entry would
    // mean the value was written back aloud.
    EXPECT_EQ(sliderWatch.values, std::vector<float>{0.8f}) << "no echo back to the slider";
    Tick();
    EXPECT_EQ(crossfader->GetValue(), 0.8f) << "the next step keeps the slider's position";
}

TEST_F(CrossfaderTest, ProgramSetsEveryPartSilently)
{
    Start();
    Watch faderWatch(fader);
    Watch sliderWatch(&slider);
    mix->SetValue(0.2f);
    for (float v : {crossfader->GetValue(), fader->GetValue(), slider.GetValue()})
        EXPECT_EQ(v, 0.2f);
    Tick();
    EXPECT_EQ(faderWatch.Count() + sliderWatch.Count(), 0);
    EXPECT_EQ(mix->GetValue(), 0.2f);
}

TEST_F(CrossfaderTest, FullBJumpsToTheEndAndReleaseReturnsToTheFader)
{
    Start();
    Move(fader, 0.3f);
    Move(fullB, 1.0f);
    EXPECT_EQ(mix->GetValue(), 1.0f);
    EXPECT_EQ(slider.GetValue(), 1.0f);
    Tick();
    EXPECT_EQ(mix->GetValue(), 1.0f) << "stays at the end while held";
    EXPECT_EQ(fader->GetValue(), 0.3f) << "the fader channel keeps the physical position";

    Move(fullA, 1.0f);
    EXPECT_EQ(mix->GetValue(), 1.0f) << "B wins when both are held";
    // A is still held here, so letting go of B lands on A's end, 0.0, and not on the fader's 0.3.
    Move(fullB, 0.0f);
    EXPECT_EQ(mix->GetValue(), 0.0f);
    Move(fullA, 0.0f);
    EXPECT_EQ(mix->GetValue(), 0.3f);
    EXPECT_EQ(slider.GetValue(), 0.3f);
}

TEST_F(CrossfaderTest, AutomaticFadeMovesOneStepPerTick)
{
    Channel* speed = Map(L"AUTOFADE_SPEED");
    speed->SetValue(1.0f, false);
    Start();
    Move(fader, 0.0f); // the fader sits at the A end
    EXPECT_EQ(mix->GetValue(), 0.0f);
    Move(fullB, 1.0f);
    // At speed 1.0 a step is about 0.0099: five ticks add about 0.05, and the whole way takes
    // about 101 ticks, so the 200 further ones run well past the end.
    const float step = 1.0f - 1.0f / 1.01f;
    // Read after Move, which has run a tick of its own, so the loop counts from wherever the mix
    // stands by then.
    float expected = mix->GetValue();
    for (int tick = 0; tick < 5; ++tick) {
        Tick();
        expected += step;
        EXPECT_NEAR(mix->GetValue(), expected, 1e-5) << tick;
    }
    for (int tick = 0; tick < 200; ++tick)
        Tick();
    EXPECT_EQ(mix->GetValue(), 1.0f) << "clamped at the end";
}

TEST_F(CrossfaderTest, FaderStartRestartsTheDeckThatFadesInOnce)
{
    // These addresses point at no cell; the test only compares them to tell which one was
    // triggered.
    Pavo::Cell* cellA = reinterpret_cast<Pavo::Cell*>(0xA0);
    Pavo::Cell* cellB = reinterpret_cast<Pavo::Cell*>(0xB0);
    engine->playing[DeckEngine::kDeckA] = cellA;
    engine->playing[DeckEngine::kDeckB] = cellB;
    Channel* faderStart = Map(L"FADER_START");
    faderStart->SetValue(1.0f, false);
    Start();
    Move(fader, 0.0f);
    ASSERT_TRUE(engine->triggered.empty()) << "moving to an end restarts nothing";

    // Leaving 0.0, the A end, fades in deck B, so B restarts at 0.1; the moves to 0.2 and 0.5
    // start between the ends and add nothing. Leaving 1.0 for 0.9 does the same for deck A.
    Move(fader, 0.1f);
    Move(fader, 0.2f);
    Move(fader, 0.5f);
    using Trigger = std::pair<int, Pavo::Cell*>;
    EXPECT_EQ(engine->triggered, (std::vector<Trigger>{{DeckEngine::kDeckB, cellB}}));

    Move(fader, 1.0f);
    Move(fader, 0.9f);
    EXPECT_EQ(engine->triggered, (std::vector<Trigger>{{DeckEngine::kDeckB, cellB}, {DeckEngine::kDeckA, cellA}}));

    // Off, or with nothing on the deck, nothing restarts.
    engine->triggered.clear();
    // The fader goes back to 0.0 before each attempt, so that every one is a new departure from
    // the A end and would restart deck B if nothing prevented it.
    Move(fader, 0.0f);
    faderStart->SetValue(0.0f, false);
    Move(fader, 0.1f);
    faderStart->SetValue(1.0f, false);
    engine->playing[DeckEngine::kDeckB] = nullptr;
    Move(fader, 0.0f);
    Move(fader, 0.1f);
    EXPECT_TRUE(engine->triggered.empty());

    // A slider move away from the end is not the controller's fader.
    engine->playing[DeckEngine::kDeckB] = cellB;
    Move(fader, 0.0f);
    Move(&slider, 0.4f);
    EXPECT_TRUE(engine->triggered.empty());
}

TEST_F(CrossfaderTest, WithoutTheControllerTheSliderStillDrivesTheVariable)
{
    // Clears the constructor's mappings, so the slider has to be mapped again before Start.
    room->ClearMappings();
    MapSlider();
    Start();
    Move(&slider, 0.7f);
    EXPECT_EQ(mix->GetValue(), 0.7f);
    Tick();
    EXPECT_EQ(mix->GetValue(), 0.7f) << "with no BLEND_CC the step keeps the value";
}

} // namespace
