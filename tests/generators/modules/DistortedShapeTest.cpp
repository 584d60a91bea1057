// When the distorted shape is thrown again and how its field of view
// narrows, over scripted bass levels and beats; its random vertices and its
// parameters. No drawing.
#include "core/Rand15.h"
#include "generators/modules/DistortedShape.h"
#include "gpu/GPUValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// One frame of a script: the bass and beat that go into Step, then the throw and the followed bass
// level expected after it.
struct Tick {
    std::optional<float> bass; // nothing: no bass channel
    bool beat;
    bool distorts;
    float smoothed;
};

// The first level is taken whole; after that the followed level closes 5% of the gap in each
// frame, as from 0.2 towards 0.3 it reaches 0.205. A sudden rise, as from 0.2 to 0.35, throws the
// shape and sets the followed level to the new bass at once, so the same bass in the next frame
// does not throw again.
TEST(DistortedShapeTest, SuddenBassRisesAndBeatsThrowTheShape)
{
    struct Case {
        const char* what;
        std::vector<Tick> ticks;
    };
    const Case cases[] = {
        {"a steady bass never", {{0.5f, false, false, 0.5f}, {0.5f, false, false, 0.5f}, {0.5f, false, false, 0.5f}}},
        {"the first frame only takes the level", {{1.0f, false, false, 1.0f}, {1.0f, false, false, 1.0f}}},
        {"a rise of more than 0.1 above the followed level at once",
         {{0.2f, false, false, 0.2f}, {0.35f, false, true, 0.35f}, {0.35f, false, false, 0.35f}}},
        {"a rise that the following reaches is no jump",
         {{0.2f, false, false, 0.2f}, {0.3f, false, false, 0.205f}}},
        {"a slow climb is followed", {{0.0f, false, false, 0.0f}, {0.1f, false, false, 0.005f},
                                      {0.1f, false, false, 0.00975f}}},
        {"beats", {{0.5f, true, true, 0.5f}, {0.5f, false, false, 0.5f}, {0.5f, true, true, 0.5f}}},
        {"no channel: beats only, no following",
         {{std::nullopt, false, false, 0.0f}, {std::nullopt, true, true, 0.0f}}},
        {"a channel that comes late is followed from 0",
         {{std::nullopt, false, false, 0.0f}, {0.5f, false, true, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger carries its followed level from step to step, so each case needs a new one.
        DistortedShapeTrigger trigger;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            const Tick& tick = c.ticks[i];
            const DistortedShapeTrigger::Frame frame = trigger.Step(tick.bass, tick.beat, 90.0f);
            EXPECT_EQ(frame.distort, tick.distorts) << "tick " << i;
            // A beat narrows the field of view to 0.8 of the given angle, 90 to 72, for that frame
            // only. A throw caused by the bass alone leaves it at 90.
            EXPECT_FLOAT_EQ(frame.fieldOfView, tick.beat ? 72.0f : 90.0f) << "tick " << i;
            EXPECT_NEAR(trigger.GetSmoothedBass(), tick.smoothed, 1e-6f) << "tick " << i;
        }
    }
}

TEST(DistortedShapeTest, EachCoordinateTakesItsOwnDrawWithinTheSize)
{
    // Four draws serve six coordinates: the script starts over, so the last two take 0 and 32767
    // again. A draw d becomes d / 32767 * size - size / 2, which for size 2 turns 0 into -1, 32767
    // into 1 and 24575 into about 0.5.
    ScriptRand15({0, 32767, 16383, 24575});
    // The start value 9 lies outside -1 to 1, so a coordinate that was not written would show.
    std::vector<float> positions(6, 9.0f);
    ThrowVertices(positions.data(), 2, 2.0f);
    // The script outlives this test, so it is emptied before other code draws.
    ScriptRand15({});
    const float expected[] = {-1.0f, 1.0f, 16383.0f / 32767 * 2 - 1, 24575.0f / 32767 * 2 - 1, -1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(positions[i], expected[i]) << i;
}

// Words must match in full and in case, while a number that cannot be read, such as "big", is
// still accepted. An unknown texture or camera is refused right here, not left for Start to find.
TEST(DistortedShapeTest, ParametersAcceptTheirOwnWordsOnly)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool accepted;
    };
    const Case cases[] = {
        {L"size", L"3", true},
        {L"size", L"big", true},
        {L"fov", L"60", true},
        {L"shape", L"random_spherical", true},
        {L"shape", L"random_cube", true},
        {L"shape", L"Random_Cube", false},
        {L"shape", L"sphere", false},
        {L"face_visibility", L"front", true},
        {L"face_visibility", L"back", true},
        {L"face_visibility", L"front_and_back", true},
        {L"face_visibility", L"both", false},
        {L"texture", L"nowhere", false},
        {L"camera", L"nobody", false},
        {L"resolution", L"5", false},
    };
    for (const Case& c : cases) {
        DistortedShapeProcessor processor;
        EXPECT_EQ(processor.SetParameter(c.name, c.value), c.accepted) << c.name << L" = " << c.value;
    }
}

// Start must fail without leaving a half-made shape behind, hence the check for null.
TEST(DistortedShapeTest, WithoutACameraOrATextureTheShapeCannotStart)
{
    DistortedShapeProcessor processor;
    EXPECT_FALSE(processor.Start(0.0));
    EXPECT_EQ(processor.GetShapeObject(), nullptr);
}

} // namespace
