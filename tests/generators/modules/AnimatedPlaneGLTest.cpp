// The plane module on Mesa's software GL: the resting plane against the
// texture it shows, a flight, and the animation kept over a restart.
#include "tests/generators/modules/PaintedTargetFixture.h"

#include "generators/modules/AnimatedPlane.h"

namespace {

using AnimatedPlaneDrawTest = PaintedTargetFixture;

constexpr std::uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u;

TEST_F(AnimatedPlaneDrawTest, TheRestingPlaneCoversTheViewTexelForTexel)
{
    PaintPattern();
    const std::vector<std::uint32_t> painted = ReadColours(paint.GetRenderTarget());
    ASSERT_EQ(painted.size(), std::size_t(kWidth * kHeight));
    AnimatedPlane module;
    auto pass = MakePass(module, {{L"texture", L"paint"}}, L"1,0,0");
    ASSERT_TRUE(pass->Start(0.0));
    for (double time : {0.0, 0.8}) {
        SCOPED_TRACE(time);
        Frame(*pass, time);
        EXPECT_EQ(MainColours(), painted);
    }
    pass->Stop();
}

TEST_F(AnimatedPlaneDrawTest, AFlyingPlaneShrinksAndItsFlightOutlivesARestart)
{
    PaintSolid(GPU::Color(0, 1, 0, 1));
    AnimatedPlane module;
    AnimatedPlaneProcessor* plane = nullptr;
    auto pass = MakePass(module, {{L"texture", L"paint"}}, L"1,0,0", &plane);
    ASSERT_TRUE(pass->Start(0.0));

    // Without an audio input the first beat sets off a one-beat flight.
    tempo.beat = true;
    ScriptRand15({0, 0, 0});
    Frame(*pass, 0.0);
    EXPECT_EQ(MainColours(), std::vector<std::uint32_t>(kWidth * kHeight, kGreen));
    ASSERT_EQ(plane->GetAnimation().GetState(), PlaneAnimation::kFlyingAway);

    tempo.beat = false;
    Frame(*pass, 0.255); // halfway: 16 units deep, a sixteenth of the view wide
    std::vector<std::uint32_t> colours = MainColours();
    EXPECT_EQ(colours[At(0, 0)], kRed);
    EXPECT_EQ(colours[At(kWidth - 1, kHeight - 1)], kRed);
    EXPECT_EQ(colours[At(kWidth / 2, kHeight / 2)], kGreen);
    EXPECT_EQ(colours[At(kWidth / 2 - 4, kHeight / 2)], kRed);

    pass->Stop();
    EXPECT_EQ(plane->GetQuad(), nullptr);
    ASSERT_TRUE(pass->Start(0.3));
    EXPECT_EQ(plane->GetAnimation().GetState(), PlaneAnimation::kFlyingAway);
    EXPECT_EQ(plane->GetAnimation().GetStateStart(), 0.0);
    Frame(*pass, 0.255);
    EXPECT_EQ(MainColours(), colours);
    pass->Stop();
}

TEST_F(AnimatedPlaneDrawTest, WithoutATextureThePlaneCannotStart)
{
    AnimatedPlane module;
    auto pass = MakePass(module, {{L"animation_frequency", L"2"}}, L"0,0,0");
    EXPECT_FALSE(pass->Start(0.0));
}

} // namespace
