// The per-frame arithmetic of the effects that move on with time.
#include "effects/builtin/ComicProcessor.h"
#include "effects/builtin/EarthQuakeProcessor.h"
#include "effects/builtin/LarsenSimpleProcessor.h"
#include "effects/builtin/RGBCycleProcessor.h"
#include "effects/builtin/StroboscopeProcessor.h"
#include "effects/builtin/StripsProcessor.h"
#include "core/Rand15.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the sums behind six time-driven effects against tables of worked values, with no
// renderer. The strips draw their own random numbers, so their test puts a script in the generator
// and empties it at the end; the earthquake takes its numbers as arguments. Corner order matters
// when cases are added: the comic quads run top left, top right, bottom left, bottom right, the
// other effects' corners top left, bottom left, top right, bottom right.
TEST(TimeEffects, ComicPanelsGoToClipSpaceWithACentredCropOfTheirProportions)
{
    struct Case {
        const char* what;
        float x, y, width, height;
        float left, bottom, right, top;  // the frame in clip coordinates
        ComicWindow window;
    };
    // Areas are given from their top left corner in 0 to 1, y downwards, and come out in clip
    // space, y upwards. In the wide case left is 2 × 0.033 - 1 = -0.934 and bottom is 1 - 2 ×
    // (0.051 + 0.422) = 0.054. The crop keeps 0.422 / 0.525 = 0.8038 of the height, so 0.0981 goes
    // at either end.
    const Case cases[] = {
        {"wide: the crop loses the top and bottom", 0.033f, 0.051f, 0.525f, 0.422f, -0.934f, 0.054f, 0.116f, 0.898f,
         {0.0f, 0.098095f, 1.0f, 0.901905f}},
        {"tall: the crop loses the sides", 0.386f, 0.526f, 0.248f, 0.422f, -0.228f, -0.896f, 0.268f, -0.052f,
         {0.206161f, 0.0f, 0.793839f, 1.0f}},
        {"square: all of the input", 0.25f, 0.25f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ComicArea area(c.x, c.y, c.width, c.height, 0.01f);
        const QuadCorners frame = area.GetFrameCorners();
        const QuadCorners picture = area.GetPictureCorners();
        const float frameXY[4][2] = {{c.left, c.top}, {c.right, c.top}, {c.left, c.bottom}, {c.right, c.bottom}};
        // The picture lies inside its frame by the border of 0.01 in y, but by three quarters of
        // it in x. The signs follow the corner order of frameXY.
        const float inset[4][2] = {{0.0075f, -0.01f}, {-0.0075f, -0.01f}, {0.0075f, 0.01f}, {-0.0075f, 0.01f}};
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(frame[std::size_t(v)].x, frameXY[v][0], 1e-5f) << v;
            EXPECT_NEAR(frame[std::size_t(v)].y, frameXY[v][1], 1e-5f) << v;
            EXPECT_NEAR(picture[std::size_t(v)].x, frameXY[v][0] + inset[v][0], 1e-5f) << v;
            EXPECT_NEAR(picture[std::size_t(v)].y, frameXY[v][1] + inset[v][1], 1e-5f) << v;
        }
        EXPECT_NEAR(area.GetWindow().left, c.window.left, 1e-5f);
        EXPECT_NEAR(area.GetWindow().top, c.window.top, 1e-5f);
        EXPECT_NEAR(area.GetWindow().right, c.window.right, 1e-5f);
        EXPECT_NEAR(area.GetWindow().bottom, c.window.bottom, 1e-5f);
    }
}

// Without a renderer no quad can be made: the area, the page and the
// processor's start all refuse.
TEST(TimeEffects, ComicRefusesToStartWhenItsQuadsCannotBeMade)
{
    // The area itself is valid, so the missing renderer is what makes creation fail. The two draw
    // calls after it have no quads to draw and must simply return.
    ComicArea area(0.25f, 0.25f, 0.5f, 0.5f, 0.01f);
    EXPECT_FALSE(area.CreateGPUResources(nullptr));
    area.DrawFrame();
    area.DrawPicture(nullptr);
    BlackComicPage2 page;
    EXPECT_FALSE(page.CreateGPUResources(nullptr));
    page.ReleaseGPUResources();
    EXPECT_EQ(page.GetAreaCount(), 0);
    ComicProcessor processor(nullptr);
    EXPECT_FALSE(processor.StartWithRenderer(0.0));
    EXPECT_FALSE(processor.ProcessWithRenderer(nullptr, nullptr, 0, nullptr));
    processor.StopForward();
}

TEST(TimeEffects, StroboscopePulseIsACosineOfPeriodOneSquaredOffWhenHard)
{
    struct Case {
        float phase, soft;
        float hard;
    };
    // The soft pulse is (1 + cos(2π × phase)) / 2, so 0.1 gives (1 + 0.809) / 2 = 0.9045 and 2.3
    // the same as 0.3. Hard makes it exactly 0 or 1; the cases place the switch somewhere between
    // 0.3455 and 0.6545.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},     {0.1f, 0.9045f, 1.0f}, {0.2f, 0.6545f, 1.0f}, {0.3f, 0.3455f, 0.0f},
        {0.5f, 0.0f, 0.0f},     {0.8f, 0.6545f, 1.0f}, {1.0f, 1.0f, 1.0f},    {2.3f, 0.3455f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        EXPECT_NEAR(StroboscopePulse(c.phase, false), c.soft, 1e-3f);
        EXPECT_EQ(StroboscopePulse(c.phase, true), c.hard);
    }
}

TEST(TimeEffects, RGBCycleTintMixesTheSmoothColourAndThePalettes)
{
    struct Case {
        const char* what;
        float phase, pattern;
        float r, g, b;
    };
    // A palette index is the phase rounded down and wrapped to the palette's length: 12 of eight
    // gives 4, and -1.5 of three goes to -2 and so to 1, green. The phase of -1e-7 guards the
    // upper edge: in float, -1e-7 + 3 rounds to 3, one past the last of three colours.
    const Case cases[] = {
        {"smooth colour at 0 is white", 0.0f, 0.0f, 1, 1, 1},
        {"dark mixtures are brightened and clamped", 3.14159265f, 0.0f, 0, 0.827f, 1},
        {"half way to the eight colours", 0.0f, 0.25f, 1, 0.5f, 0.5f},
        {"eight colours: red first", 0.0f, 0.5f, 1, 0, 0},
        {"eight colours: cyan second", 1.5f, 0.5f, 0, 1, 1},
        {"eight colours: green at index 4", 12.0f, 0.5f, 0, 1, 0},
        {"three colours: red", 0.0f, 1.0f, 1, 0, 0},
        {"three colours: green", 1.5f, 1.0f, 0, 1, 0},
        {"three colours: blue", 2.5f, 1.0f, 0, 0, 1},
        {"between the palettes", 1.5f, 0.75f, 0, 1, 0.5f},
        // Time that goes back (a clock set back) makes the phase negative:
        // the palettes then count down, and a phase just below a whole turn
        // stays on the last colour.
        {"three colours: -1.5 is green", -1.5f, 1.0f, 0, 1, 0},
        {"three colours: -0.75 is blue", -0.75f, 1.0f, 0, 0, 1},
        {"three colours: -3 is red again", -3.0f, 1.0f, 1, 0, 0},
        {"three colours: just below 0 is blue", -1e-7f, 1.0f, 0, 0, 1},
        {"eight colours: -1.5 is blue", -1.5f, 0.5f, 0, 0, 1},
        {"eight colours: -9 is cyan", -9.0f, 0.5f, 0, 1, 1},
        {"eight colours: just below 0 is the last cyan", -1e-7f, 0.5f, 0, 1, 1},
        {"the smooth colour is even", -3.14159265f, 0.0f, 0, 0.827f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GPU::Color tint = RGBCycleTint(c.phase, c.pattern);
        EXPECT_NEAR(tint.red, c.r, 1e-3f);
        EXPECT_NEAR(tint.green, c.g, 1e-3f);
        EXPECT_NEAR(tint.blue, c.b, 1e-3f);
        EXPECT_EQ(tint.alpha, 1.0f);
    }
}

TEST(TimeEffects, EarthQuakeJoltsShiftAndShrinkByTheStrength)
{
    struct Case {
        float strength;
        int r1, r2, r3;
        EarthQuakeJolt jolt;
    };
    // The first two numbers, 0 to 32767, map to a shift from -strength / 4 to strength / 4, the
    // third to a size from 2 - strength / 4 up to 2, the full width of clip space. Strength 1 with
    // 32767, 0, 0 gives 0.25, -0.25 and 1.75.
    const Case cases[] = {
        {0.5f, 0, 0, 0, {-0.125f, -0.125f, 1.875f}},
        {0.5f, 32767, 32767, 32767, {0.125f, 0.125f, 2.0f}},
        {1.0f, 32767, 0, 0, {0.25f, -0.25f, 1.75f}},
        {0.0f, 0, 32767, 0, {0.0f, 0.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        const EarthQuakeJolt jolt = MakeEarthQuakeJolt(c.strength, c.r1, c.r2, c.r3);
        EXPECT_NEAR(jolt.x, c.jolt.x, 1e-5f);
        EXPECT_NEAR(jolt.y, c.jolt.y, 1e-5f);
        EXPECT_NEAR(jolt.size, c.jolt.size, 1e-5f);
    }
    // x and y are the centre and size is the whole side, so left is 0.25 - 0.75 = -0.5. With false
    // the jolt is ignored and the corners span the target.
    const SurfaceCorners jolted = EarthQuakeCorners({0.25f, -0.25f, 1.5f}, true);
    const float expected[4][2] = {{-0.5f, 0.5f}, {-0.5f, -1.0f}, {1.0f, 0.5f}, {1.0f, -1.0f}};
    const SurfaceCorners full = EarthQuakeCorners({0.25f, -0.25f, 1.5f}, false);
    const float whole[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 2; ++k) {
            EXPECT_FLOAT_EQ(jolted.xy[v][k], expected[v][k]);
            EXPECT_FLOAT_EQ(full.xy[v][k], whole[v][k]);
        }
}

TEST(TimeEffects, StripsSpeedRisesSteeplyAboveEightTenths)
{
    // Up to 0.8 the factor is the speed itself. The values above that fit 0.8 + 1000 × (speed -
    // 0.8)³: 0.9 adds 1 and 1.0 adds 8.
    const float cases[][2] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {0.8f, 0.8f}, {0.9f, 1.8f}, {1.0f, 8.8f}};
    for (const auto& c : cases)
        EXPECT_NEAR(StripsSpeedFactor(c[0]), c[1], 1e-4f) << c[0];
}

TEST(TimeEffects, StripsMoveTowardsTheirTargetsAndStartNewRunsThere)
{
    struct Case {
        const char* what;
        StripMotion before;
        float distance;
        // A new run takes two numbers, direction and then speed. Below a fifth of the range it
        // goes left: 6553 / 32767 is 0.19998, 6554 / 32767 is 0.20002. The second number gives a
        // speed from 0.05 to 0.15.
        std::vector<int> script;
        StripMotion after;
    };
    // A strip lists position, target, half width, target half width and speed. The position moves
    // by the whole distance and the half width by a fifth of it, neither passing its target. A
    // strip that only arrives in this call keeps its target; a new run needs it to be there
    // beforehand.
    const Case cases[] = {
        {"moves right", {0.2f, 0.5f, 0.1f, 0.3f, 0.1f}, 0.1f, {}, {0.3f, 0.5f, 0.12f, 0.3f, 0.1f}},
        {"moves left", {0.5f, 0.2f, 0.3f, 0.1f, 0.1f}, 0.1f, {}, {0.4f, 0.2f, 0.28f, 0.1f, 0.1f}},
        {"stops on the target", {0.45f, 0.5f, 0.29f, 0.3f, 0.1f}, 0.1f, {}, {0.5f, 0.5f, 0.3f, 0.3f, 0.1f}},
        {"on target: a leftward run", {0.5f, 0.5f, 0.1f, 0.3f, 0.1f}, 0.0f, {6553, 32767},
         {1.4f, -0.4f, 0.1f, 0.3f, 0.15f}},
        {"on target: a rightward run", {0.5f, 0.5f, 0.1f, 0.3f, 0.1f}, 0.0f, {6554, 0},
         {-0.4f, 1.4f, 0.1f, 0.3f, 0.05f}},
        {"width on target: a new target width", {0.2f, 0.5f, 0.3f, 0.3f, 0.1f}, 0.0f, {32767},
         {0.2f, 0.5f, 0.3f, 0.4f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRand15(c.script);
        StripMotion strip = c.before;
        MoveStrip(strip, c.distance);
        EXPECT_FLOAT_EQ(strip.position, c.after.position);
        EXPECT_FLOAT_EQ(strip.target, c.after.target);
        EXPECT_NEAR(strip.halfWidth, c.after.halfWidth, 1e-6f);
        EXPECT_FLOAT_EQ(strip.targetHalfWidth, c.after.targetHalfWidth);
        EXPECT_NEAR(strip.speed, c.after.speed, 1e-6f);
    }
    ScriptRand15({});
}

TEST(TimeEffects, StripCoordinatesShowTheSliceInPlaceOrEnlarged)
{
    // Position counts 0 to 1 across the target, but half width is in clip units, where the target
    // is 2 wide. So the corners are at 0.5 ± 0.1 and the same slice of the input at 0.75 ± 0.05.
    const StripMotion strip{0.75f, 0.0f, 0.1f, 0.0f, 0.0f};
    const SurfaceCorners corners = StripCorners(strip);
    const SurfaceCorners inPlace = StripCoordinates(strip, 1.0f);
    const SurfaceCorners enlarged = StripCoordinates(strip, 0.5f);
    const float expectedCorners[4][2] = {{0.4f, 1}, {0.4f, -1}, {0.6f, 1}, {0.6f, -1}};
    const float expectedInPlace[4][2] = {{0.7f, 0}, {0.7f, 1}, {0.8f, 0}, {0.8f, 1}};
    // A factor of 0.5 pulls the coordinates half way to the input's centre: 0.7 becomes 0.5 + 0.5
    // × 0.2 = 0.6.
    const float expectedEnlarged[4][2] = {{0.6f, 0.25f}, {0.6f, 0.75f}, {0.65f, 0.25f}, {0.65f, 0.75f}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(corners.xy[v][k], expectedCorners[v][k], 1e-6f);
            EXPECT_NEAR(inPlace.xy[v][k], expectedInPlace[v][k], 1e-6f);
            EXPECT_NEAR(enlarged.xy[v][k], expectedEnlarged[v][k], 1e-6f);
        }
}

TEST(TimeEffects, LarsenOverlayShrinksBySizeAndTurnsByRotation)
{
    struct Case {
        const char* what;
        float size, rotation;
        float corners[4][2];
    };
    // The scale is 1 - size and the angle (rotation - 0.5) × 180 degrees, anticlockwise when
    // positive. Rotation 1 takes the top left corner (-1, 1) to (-1, -1).
    const Case cases[] = {
        {"defaults: 80 %, not turned", 0.2f, 0.5f, {{-0.8f, 0.8f}, {-0.8f, -0.8f}, {0.8f, 0.8f}, {0.8f, -0.8f}}},
        {"size 1: no area", 1.0f, 0.3f, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"rotation 1: a quarter turn anticlockwise", 0.0f, 1.0f, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
        {"rotation 0: a quarter turn clockwise", 0.5f, 0.0f,
         {{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SurfaceCorners corners = LarsenOverlayCorners(c.size, c.rotation);
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(corners.xy[v][k], c.corners[v][k], 1e-5f) << v << "," << k;
    }
}

} // namespace
