// The presets of "Deformation" over a grid of 2 by 1 cells, and what the
// processors of "Deformation" and "Fade" accept as parameters.
#include "core/Rand15.h"
#include "generators/modules/Copier.h"
#include "generators/modules/Deformator.h"
#include "generators/modules/GeneratorTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The rest places of a 2 by 1 grid: the top row, then the bottom row.
const std::vector<float> kRest = {-1, 1, 0, 0, 1, 0, 1, 1, 0, -1, -1, 0, 0, -1, 0, 1, -1, 0};

float Radius(float x, float y)
{
    float r = 0, a = 0;
    GeneratorTools::GetInstance()->CartesianToPolar(x, y, r, a);
    return r;
}

float Angle(float x, float y)
{
    float r = 0, a = 0;
    GeneratorTools::GetInstance()->CartesianToPolar(x, y, r, a);
    return a;
}

// The turn from a to b, folded into (-pi, pi].
float Turn(float from, float to)
{
    return float(std::remainder(double(to) - from, 2 * M_PI));
}

} // namespace

TEST(DeformatorTest, ExpansionsGrowTheRadiusOnceAndStop)
{
    for (const auto& [preset, growth] : {std::pair{DeformatorProcessor::kExpand, 0.01f},
                                         std::pair{DeformatorProcessor::kQuickExpand, 0.02f}}) {
        SCOPED_TRACE(preset);
        std::vector<float> current = kRest;
        EXPECT_FALSE(DeformatorProcessor::Deform(preset, 0.7f, 1234, kRest, current));
        for (std::size_t v = 0; v < 6; ++v) {
            const float x0 = kRest[3 * v], y0 = kRest[3 * v + 1];
            const float x = current[3 * v], y = current[3 * v + 1];
            EXPECT_NEAR(Radius(x, y), Radius(x0, y0) + growth, 1e-5f);
            EXPECT_NEAR(Turn(Angle(x0, y0), Angle(x, y)), 0, 1e-5f);
            EXPECT_EQ(current[3 * v + 2], 0.0f);
        }
        // A second step grows from where the first left the grid.
        std::vector<float> again = current;
        DeformatorProcessor::Deform(preset, 0, 0, kRest, again);
        EXPECT_NEAR(Radius(again[0], again[1]), Radius(-1, 1) + 2 * growth, 1e-5f);
    }
}

TEST(DeformatorTest, WhirlInSilenceShiftsRightAndSwaysWithTheBass)
{
    std::vector<float> current = kRest;
    EXPECT_TRUE(DeformatorProcessor::Deform(DeformatorProcessor::kWhirl, 0, 0, kRest, current));
    for (std::size_t v = 0; v < 6; ++v) {
        EXPECT_NEAR(current[3 * v], kRest[3 * v] + 0.02f, 1e-6f);
        EXPECT_NEAR(current[3 * v + 1], kRest[3 * v + 1], 1e-6f);
    }

    // With bass, the rows move sideways by their height and the columns up
    // and down by their new x: the top left vertex (-1, 1) with b = 0.5.
    current = kRest;
    DeformatorProcessor::Deform(DeformatorProcessor::kWhirl, 0.5f, 0, kRest, current);
    const float x = -1 + 0.02f * std::cos(9.0f);
    EXPECT_NEAR(current[0], x, 1e-6f);
    EXPECT_NEAR(current[1], 1 + 0.03f * std::sin(7.0f * x), 1e-6f);
    // Always from the rest places: a second step lands on the same spot.
    std::vector<float> again = current;
    DeformatorProcessor::Deform(DeformatorProcessor::kWhirl, 0.5f, 0, kRest, again);
    EXPECT_EQ(again, current);
}

TEST(DeformatorTest, LargeWhirlTurnsByTheRadius)
{
    std::vector<float> current = kRest;
    EXPECT_TRUE(DeformatorProcessor::Deform(DeformatorProcessor::kLargeWhirl, 0, 0, kRest, current));
    // The top centre (0, 1): radius 0.7071, angle pi; sin(7 pi) is 0, so the
    // radius stays and the angle moves by 0.03 cos(12 * 0.7071).
    const double turn = 0.03 * std::cos(12 * std::sqrt(0.5));
    EXPECT_NEAR(current[3], -std::sin(turn), 1e-5);
    EXPECT_NEAR(current[4], std::cos(turn), 1e-5);
    // A corner (radius 1, angle -pi/4 for the bottom left one) with bass 1:
    // the radius is scaled by 1 - 0.03 sin(7 (a - pi)).
    current = kRest;
    DeformatorProcessor::Deform(DeformatorProcessor::kLargeWhirl, 1, 0, kRest, current);
    const double a = -M_PI / 4, r = 1 - 0.03 * std::sin(7 * (a - 3.1415925));
    EXPECT_NEAR(Radius(current[9], current[10]), r, 1e-5);
    EXPECT_NEAR(Turn(float(a), Angle(current[9], current[10])), 0.03 * std::cos(12 * r), 1e-5);
}

TEST(DeformatorTest, RotateStandsEnlargedAndTurnedByTheClock)
{
    float least = 1, most = 0;
    for (std::uint32_t ms = 0; ms < 2000; ms += 7) {
        std::vector<float> current = kRest;
        EXPECT_TRUE(DeformatorProcessor::Deform(DeformatorProcessor::kRotate, 0.9f, ms, kRest, current));
        // The bottom right corner (1, -1) at radius 1.
        EXPECT_NEAR(Radius(current[15], current[16]), 1.06f, 1e-5f);
        const float turn = Turn(Angle(1, -1), Angle(current[15], current[16]));
        least = std::fmin(least, turn);
        most = std::fmax(most, turn);
    }
    EXPECT_GT(least, 0.038f);
    EXPECT_LT(least, 0.040f);
    EXPECT_LT(most, 0.080f);
    EXPECT_GT(most, 0.078f);
}

TEST(DeformatorTest, RandomMakesARectangleOfFourDraws)
{
    // dx = -1.5, dy = 0.5, sx = 2.1, sy = 0.1.
    ScriptRand15({0, 32767, 32767, 0});
    std::vector<float> current = kRest;
    EXPECT_TRUE(DeformatorProcessor::Deform(DeformatorProcessor::kRandom, 0, 0, kRest, current));
    ScriptRand15({});
    const float expected[6][2] = {{-1.5f, 0.6f}, {-0.45f, 0.6f}, {0.6f, 0.6f},
                                  {-1.5f, 0.5f}, {-0.45f, 0.5f}, {0.6f, 0.5f}};
    for (std::size_t v = 0; v < 6; ++v) {
        EXPECT_NEAR(current[3 * v], expected[v][0], 1e-5f) << v;
        EXPECT_NEAR(current[3 * v + 1], expected[v][1], 1e-5f) << v;
    }
}

TEST(DeformatorTest, ParametersAndTheirAnswers)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool accepted;
        std::int32_t preset; // after the call, from "Whirl"
    };
    const Case cases[] = {
        {L"preset", L"Expand", true, DeformatorProcessor::kExpand},
        {L"preset", L"QuickExpand", true, DeformatorProcessor::kQuickExpand},
        {L"preset", L"LargeWhirl", true, DeformatorProcessor::kLargeWhirl},
        {L"preset", L"Rotate", true, DeformatorProcessor::kRotate},
        {L"preset", L"Random", true, DeformatorProcessor::kRandom},
        {L"preset", L"whirl", false, DeformatorProcessor::kWhirl},
        {L"preset", L"", false, DeformatorProcessor::kWhirl},
        {L"texture", L"nowhere", true, DeformatorProcessor::kWhirl},
        {L"transparency", L"half", true, DeformatorProcessor::kWhirl},
        {L"resolution", L"4,3", true, DeformatorProcessor::kWhirl},
        {L"factor", L"1", false, DeformatorProcessor::kWhirl},
        {L"", L"", false, DeformatorProcessor::kWhirl},
    };
    for (const Case& c : cases) {
        DeformatorProcessor processor;
        ASSERT_TRUE(processor.SetParameter(L"preset", L"Whirl"));
        EXPECT_EQ(processor.SetParameter(c.name, c.value), c.accepted) << std::wstring(c.name) << L"=" << c.value;
        EXPECT_EQ(processor.GetPreset(), c.preset);
    }
    // Without a texture found there is nothing to start.
    DeformatorProcessor processor;
    processor.SetParameter(L"texture", L"nowhere");
    EXPECT_FALSE(processor.Start(0));
}

TEST(CopierTest, ParametersAndTheirAnswers)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool accepted;
        std::int32_t mode; // after the call, from "add"
    };
    const Case cases[] = {
        {L"mode", L"copy", true, CopierProcessor::kCopy},
        {L"mode", L"subtract", true, CopierProcessor::kSubtract},
        {L"mode", L"multiply", true, CopierProcessor::kMultiply},
        {L"mode", L"minimum", true, CopierProcessor::kMinimum},
        {L"mode", L"maximum", true, CopierProcessor::kMaximum},
        {L"mode", L"Copy", false, CopierProcessor::kAdd},
        {L"mode", L"min", false, CopierProcessor::kAdd},
        {L"texture", L"nowhere", true, CopierProcessor::kAdd},
        {L"factor", L"x", true, CopierProcessor::kAdd},
        {L"A", L"0,0", true, CopierProcessor::kAdd},
        {L"D", L"1", true, CopierProcessor::kAdd},
        {L"E", L"0,0", false, CopierProcessor::kAdd},
        {L"a", L"0,0", false, CopierProcessor::kAdd},
        {L"preset", L"Whirl", false, CopierProcessor::kAdd},
    };
    for (const Case& c : cases) {
        CopierProcessor processor;
        ASSERT_TRUE(processor.SetParameter(L"mode", L"add"));
        EXPECT_EQ(processor.SetParameter(c.name, c.value), c.accepted) << std::wstring(c.name) << L"=" << c.value;
        EXPECT_EQ(processor.GetMode(), c.mode);
    }
    CopierProcessor processor;
    EXPECT_FALSE(processor.Start(0));
}
