// The plane's states driven with scripted beats, bass, tempo and random
// numbers, and the bends of its turning state, without drawing.
#include "core/Rand15.h"
#include "generators/modules/AnimatedPlane.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kBpm = 120; // half a second per beat
const std::optional<float> kNoBass;

struct AnimatedPlaneTest : ::testing::Test {
    void TearDown() override { ScriptRand15({}); }
    // One frame with these random draws scripted.
    PlaneAnimation::Frame Step(double time, bool beat, std::vector<int> draws, std::optional<float> bass = kNoBass,
                               float bpm = kBpm, float frequency = 1)
    {
        ScriptRand15(draws);
        return plane.Step(time, beat, bass, bpm, frequency);
    }
    PlaneAnimation plane;
};

TEST_F(AnimatedPlaneTest, TheFirstBeatSetsOffAnAnimationChosenByTheDraws)
{
    struct Case {
        std::vector<int> draws; // beat count, flight or turn, stretches..., variant
        float bpm;
        std::int32_t state;
        double duration;
    };
    const Case cases[] = {
        {{0, 0, 77}, kBpm, PlaneAnimation::kFlyingAway, 0.5},    // one beat, a flight
        {{1, 3, 77}, kBpm, PlaneAnimation::kFlyingAway, 1.0},    // two beats
        {{1, 1, 77}, kBpm, PlaneAnimation::kTurning, 1.0},       // two beats make a second: no stretch
        {{0, 2, 2, 77}, kBpm, PlaneAnimation::kTurning, 1.5},    // half a second stretched by 3
        {{0, 2, 0, 1, 77}, kBpm, PlaneAnimation::kTurning, 1.0}, // by 1, then by 2
        {{0, 0, 77}, 0, PlaneAnimation::kFlyingAway, 60.0},      // a stopped tempo counts as 1 BPM
        {{0, 0, 77}, 0.25f, PlaneAnimation::kFlyingAway, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bpm " << c.bpm << ", first draws " << c.draws[0] << "," << c.draws[1]);
        plane = PlaneAnimation();
        const PlaneAnimation::Frame frame = Step(5.0, true, c.draws, kNoBass, c.bpm);
        EXPECT_EQ(frame.state, PlaneAnimation::kResting);
        EXPECT_EQ(frame.g, 1.0f);
        EXPECT_EQ(plane.GetState(), c.state);
        EXPECT_DOUBLE_EQ(plane.GetDuration(), c.duration);
        EXPECT_EQ(plane.GetStateStart(), 5.0);
        EXPECT_EQ(plane.GetVariant(), 77);
    }
}

TEST_F(AnimatedPlaneTest, WithoutABeatOrBeforeTheEndTheRestingPlaneWaits)
{
    Step(0.0, false, {0, 0, 77});
    EXPECT_EQ(plane.GetState(), PlaneAnimation::kResting);
    EXPECT_EQ(plane.GetStateStart(), -1.0);

    // A beat that finds no trigger still restarts the wait.
    Step(1.0, true, {32767, 5}, 0.0f);
    EXPECT_EQ(plane.GetState(), PlaneAnimation::kResting);
    EXPECT_EQ(plane.GetStateStart(), 1.0);
    EXPECT_EQ(plane.GetVariant(), 5);
    // g is now 0: beats are ignored until the (zero) duration is over.
    EXPECT_EQ(Step(1.0, true, {0, 0, 9}).g, 0.0f);
    EXPECT_EQ(plane.GetVariant(), 5);
}

TEST_F(AnimatedPlaneTest, TheBassAndTheFrequencyDecideTheTrigger)
{
    struct Case {
        std::optional<float> bass;
        float frequency;
        int draw; // compared as draw / 32767
        bool triggers;
    };
    const Case cases[] = {
        {1.0f, 0, 0, false},           // frequency 0 never triggers with an audio input
        {kNoBass, 0, 0, true},         // without the bass channel every beat triggers
        {0.5f, 1, 32767, false},       // 0.5 x 1 x 2 is not above 1
        {0.5f, 1, 16000, true},
        {0.1f, 2, 13106, true},        // 0.4 against 0.39997
        {0.1f, 2, 13108, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bass " << c.bass.value_or(-1) << ", frequency " << c.frequency
                                        << ", draw " << c.draw);
        plane = PlaneAnimation();
        // Without the channel no draw is taken for the trigger.
        std::vector<int> draws = {0, 0, 77};
        if (c.bass)
            draws.insert(draws.begin(), c.draw);
        Step(2.0, true, draws, c.bass, kBpm, c.frequency);
        EXPECT_EQ(plane.GetState(), c.triggers ? PlaneAnimation::kFlyingAway : PlaneAnimation::kResting);
    }
}

TEST_F(AnimatedPlaneTest, AFlightGoesThirtyUnitsAwayAndBackThenTurns)
{
    Step(0.0, true, {0, 0, 0x30});
    ASSERT_EQ(plane.GetState(), PlaneAnimation::kFlyingAway);
    const double length = 0.5 + 0.01; // g reaches 1 a hundredth late

    PlaneAnimation::Frame frame = Step(length / 2, false, {});
    EXPECT_EQ(frame.state, PlaneAnimation::kFlyingAway);
    EXPECT_FLOAT_EQ(frame.g, 0.5f);
    EXPECT_FLOAT_EQ(PlaneDepth(frame.state, frame.g), -16.0f);

    // No beat is needed to go on from a flight.
    frame = Step(length, false, {8});
    EXPECT_EQ(frame.g, 1.0f);
    EXPECT_FLOAT_EQ(PlaneDepth(frame.state, frame.g), -31.0f);
    EXPECT_EQ(plane.GetState(), PlaneAnimation::kFlyingBack);
    EXPECT_DOUBLE_EQ(plane.GetDuration(), 0.5);
    EXPECT_EQ(plane.GetVariant(), 8);
    EXPECT_FLOAT_EQ(PlaneDepth(PlaneAnimation::kFlyingBack, 0), -31.0f);

    frame = Step(2 * length, false, {1, 2, 9});
    EXPECT_EQ(frame.state, PlaneAnimation::kFlyingBack);
    EXPECT_FLOAT_EQ(PlaneDepth(frame.state, frame.g), -1.0f);
    EXPECT_EQ(plane.GetState(), PlaneAnimation::kTurning);
    EXPECT_DOUBLE_EQ(plane.GetDuration(), 1.0); // half a second doubled
    EXPECT_EQ(plane.GetVariant(), 2);
}

TEST_F(AnimatedPlaneTest, AFactorOfOneForEverStillEndsTheStretchAtOneSecond)
{
    // Every draw is 3: two beats (3 mod 2), a flight (3 mod 3), and then
    // every stretch factor is 1.
    Step(0.0, true, {3});
    ASSERT_EQ(plane.GetState(), PlaneAnimation::kFlyingAway);
    Step(10.0, false, {3});
    ASSERT_EQ(plane.GetState(), PlaneAnimation::kFlyingBack);
    Step(20.0, false, {3}, kNoBass, 240);
    EXPECT_EQ(plane.GetState(), PlaneAnimation::kTurning);
    EXPECT_DOUBLE_EQ(plane.GetDuration(), 1.0);
}

TEST_F(AnimatedPlaneTest, AtTheEndOfATurnABeatChoosesTheNextState)
{
    struct Case {
        std::vector<int> draws;
        float frequency;
        std::int32_t state;
        double duration;
    };
    const Case cases[] = {
        {{0, 32767, 4}, 1, PlaneAnimation::kFlyingAway, 0.5},
        {{0, 9830, 4}, 1, PlaneAnimation::kTurning, 0.5},   // 0.29999 is not above 0.3
        {{10921, 32767, 4}, 1, PlaneAnimation::kFlyingAway, 0.5},
        {{10923, 32767, 4}, 1, PlaneAnimation::kResting, 1.0}, // above a third: rest two beats
        {{0, 0, 4}, 0, PlaneAnimation::kResting, 0.5},         // frequency 0 always rests
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draws " << c.draws[0] << "," << c.draws[1]);
        plane = PlaneAnimation();
        Step(0.0, true, {1, 1, 0});
        ASSERT_EQ(plane.GetState(), PlaneAnimation::kTurning);
        EXPECT_EQ(Step(0.5, true, {}).state, PlaneAnimation::kTurning);  // not over yet
        EXPECT_EQ(Step(2.0, false, {}).g, 1.0f);                        // over, but no beat
        ASSERT_EQ(plane.GetState(), PlaneAnimation::kTurning);
        Step(2.5, true, c.draws, kNoBass, kBpm, c.frequency);
        EXPECT_EQ(plane.GetState(), c.state);
        EXPECT_DOUBLE_EQ(plane.GetDuration(), c.duration);
        EXPECT_EQ(plane.GetStateStart(), 2.5);
        EXPECT_EQ(plane.GetVariant(), 4);
    }
}

TEST_F(AnimatedPlaneTest, BendsFollowTheVariantBitsAndAreFlatAtTheEndsAndTheMiddle)
{
    struct Case {
        std::int32_t variant;
        Vector2 topLeft, bottomRight; // at g = 0.25, where the bend is fullest
    };
    const Case cases[] = {
        {0, {-1, 1}, {1, -1}},
        {1, {-1, 1}, {1, -1}},    // bit 0 without bit 2: no bend
        {3, {-1, 1}, {1, -1}},    // bit 0 wins over bit 1
        {5, {1, 1}, {-1, -1}},    // shear x += 2y
        {7, {0, 1}, {0, -1}},     // shear x += y
        {2, {-1, 0}, {1, 0}},     // y += x
        {6, {-1, -1}, {1, 1}},    // y += 2x
        {4, {-3, 1}, {3, -1}},    // x times 3
        {8, {-3, 1}, {3, -1}},    // x times 1 + (56 mod 3)
        {24, {-1, 1}, {1, -1}},   // x times 1 + (168 mod 3): unchanged
        {48, {-1, 1}, {1, -1}},   // turn bits only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant));
        Vector2 corners[4];
        for (float g : {0.0f, 0.5f, 1.0f}) {
            BendPlaneCorners(c.variant, g, corners);
            const Vector2 flat[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            for (int v = 0; v < 4; ++v) {
                EXPECT_NEAR(corners[v].x, flat[v].x, 1e-6f) << "g " << g;
                EXPECT_NEAR(corners[v].y, flat[v].y, 1e-6f) << "g " << g;
            }
        }
        BendPlaneCorners(c.variant, 0.25f, corners);
        EXPECT_NEAR(corners[0].x, c.topLeft.x, 1e-5f);
        EXPECT_NEAR(corners[0].y, c.topLeft.y, 1e-5f);
        EXPECT_NEAR(corners[3].x, c.bottomRight.x, 1e-5f);
        EXPECT_NEAR(corners[3].y, c.bottomRight.y, 1e-5f);
    }
}

TEST_F(AnimatedPlaneTest, TheTurnAxisComesFromBitsFourAndFive)
{
    const std::pair<std::int32_t, Vector3> cases[] = {
        {0, {0, 1, 1}}, {0x10, {1, 1, 0}}, {0x20, {1, 0, 1}}, {0x30, {1, 1, 0}}, {0x0F, {0, 1, 1}}};
    for (const auto& [variant, axis] : cases) {
        const Vector3 got = PlaneTurnAxis(variant);
        EXPECT_EQ(got.x, axis.x) << variant;
        EXPECT_EQ(got.y, axis.y) << variant;
        EXPECT_EQ(got.z, axis.z) << variant;
    }
}

} // namespace
