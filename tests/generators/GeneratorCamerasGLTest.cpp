// The camera modules on Mesa's software GL: the world matrices they leave
// over scripted frames, against matrices built by hand.
#include "GeneratorGpuFixture.h"

#include "generators/cameras/BeatAnimatedCamera.h"
#include "generators/GeneratorCamera.h"
#include "generators/cameras/YRotatingCamera.h"
#include "generators/cameras/ZoomingCamera.h"
#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/MatrixMath.h"
#include "tests/support/FakeTempoSource.h"

#include <cmath>
#include <memory>

namespace {

constexpr float kPi = 3.14159265f;

d3d9::Matrix Translation(float z)
{
    return d3d9::MatrixTranslation(0, 0, z);
}
d3d9::Matrix Rotation(float degrees, float x, float y, float z)
{
    return d3d9::MatrixRotationAxis({x, y, z}, degrees * kPi / 180.0f);
}
// Operations in the order a camera applies them: the last acts first.
d3d9::Matrix Then(const d3d9::Matrix& applied, const d3d9::Matrix& next)
{
    // Points are row vectors, so the left factor of a product acts on them first; that is why next
    // goes on the left.
    return d3d9::MatrixMultiply(next, applied);
}

// Gives each test an open renderer, a tempo source it can script and a bass of zero, so that beats
// and bass change only when a test asks for it.
struct CamerasTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        ASSERT_NE(Open(IntSize(32, 24)), nullptr);
        TempoService::GetInstance()->SetTempoSource(&tempo);
        SetBass(0);
    }
    void TearDown() override
    {
        // The service was given a pointer to the member tempo, so it has to let go of it before
        // the fixture is destroyed.
        TempoService::GetInstance()->ClearTempoSource();
        GeneratorGpuFixture::TearDown();
    }
    // A processor of the module, prepared and started, with its parameters.
    template <class Processor>
    std::unique_ptr<Processor> Make(GeneratorCameraModule& module,
                                    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters = {})
    {
        // The unique_ptr takes over the new processor. The cast is unchecked, so Processor must be
        // the type that this module creates.
        std::unique_ptr<Processor> processor(static_cast<Processor*>(module.CreateProcessor()));
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(processor->SetParameter(name, value)) << name;
        EXPECT_TRUE(processor->CreateGPUResources(renderer.get()));
        EXPECT_TRUE(processor->Start());
        return processor;
    }
    // The world matrix one frame leaves, drawn from the identity.
    Matrix4x4 Frame(GeneratorCameraModuleProcessor& processor, double time, bool beat = false)
    {
        tempo.beat = beat;
        // Keeps the previous frame's transform out of this one, so the result can be compared with
        // a matrix built from scratch.
        renderer->GetWorldMatrix()->LoadIdentity();
        processor.Apply(time);
        return renderer->GetWorldMatrix()->Get();
    }
    static void ExpectMatrix(const Matrix4x4& actual, const d3d9::Matrix& expected)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(actual(r, c), expected.m[r][c], 2e-4f) << "row " << r << " column " << c;
    }

    FakeTempoSource tempo;
};

// With both rates at 0 the camera reaches its target within the same frame: distance 20 on a beat
// and 80 without one, whatever the time step. Distances appear as negative z.
TEST_F(CamerasTest, AZoomWithoutRatesJumpsBetweenItsEndsOnBeats)
{
    ZoomingCamera module;
    auto zoom = Make<ZoomingCameraProcessor>(module, {{L"attack", L"0"}, {L"release", L"0"}});
    const bool beats[] = {false, true, true, false, true};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        ExpectMatrix(Frame(*zoom, frame * 0.04, beats[frame]), Translation(beats[frame] ? -20.0f : -80.0f));
    }
}

// A release of 0.1 moves the camera 10 units per second here, so each half-second frame adds 5 and
// the twelfth arrives at 20 + 60 = 80. The jump to time 20 would add 130 more, which shows the
// stop at the far end. The unreadable distance_min is accepted and leaves the near end at 20.
TEST_F(CamerasTest, AZoomReleasesAtItsRateAndStopsOnTheFarEnd)
{
    ZoomingCamera module;
    auto zoom = Make<ZoomingCameraProcessor>(module, {{L"release", L"0.1"}, {L"distance_min", L"bad"}});
    Frame(*zoom, 1.0, true);  // attack 0: straight to 20
    EXPECT_EQ(zoom->GetCurrentDistance(), 20.0f);
    for (int frame = 1; frame <= 12; ++frame) {
        SCOPED_TRACE(frame);
        const Matrix4x4 world = Frame(*zoom, 1.0 + 0.5 * frame);
        const float expected = std::min(20.0f + 5.0f * float(frame), 80.0f);
        EXPECT_NEAR(zoom->GetCurrentDistance(), expected, 1e-3f);
        EXPECT_NEAR(world(3, 2), -expected, 1e-3f);
    }
    EXPECT_EQ(zoom->GetCurrentDistance(), 80.0f);
    Frame(*zoom, 20.0);
    EXPECT_EQ(zoom->GetCurrentDistance(), 80.0f);
}

// The bass, the beats and the highest possible draw would all show up if the motion were running.
// Until a parameter is set, the camera stays at distance 40, turned by 90 degrees about x.
TEST_F(CamerasTest, ABeatCameraWithoutParametersStandsStill)
{
    BeatAnimatedCamera module;
    auto camera = Make<BeatAnimatedCameraProcessor>(module);
    SetBass(0.7f);
    ScriptRand15({32767});
    for (int frame = 0; frame < 4; ++frame)
        ExpectMatrix(Frame(*camera, frame * 0.5, frame % 2 == 1), Then(Translation(-40), Rotation(90, 1, 0, 0)));
}

// Even an unknown name is accepted and starts the motion, with the velocities left at 1. A
// malformed value for a known range is refused instead.
TEST_F(CamerasTest, AnyBeatCameraParameterStartsTheMotionAtTheLowerEnds)
{
    BeatAnimatedCamera module;
    for (const wchar_t* name : {L"speed", L"unknown"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        auto camera = Make<BeatAnimatedCameraProcessor>(module, {{name, L"2"}});
        const float speed = std::wstring(name) == L"speed" ? 2.0f : 1.0f;
        EXPECT_EQ(camera->GetDistance(), 5.0f);
        EXPECT_EQ(camera->GetAngleX(), -3.1415f);
        EXPECT_EQ(camera->GetAngleY(), -3.1415f);
        EXPECT_EQ(camera->GetDistanceVelocity(), speed);
        EXPECT_EQ(camera->GetAngleXVelocity(), speed);
        EXPECT_EQ(camera->GetAngleYVelocity(), speed);
    }
    std::unique_ptr<GeneratorCameraModuleProcessor> refused(module.CreateProcessor());
    EXPECT_FALSE(refused->SetParameter(L"DistanceRange", L"x"));
}

// A beat takes four draws: the first flips the distance, the second both angles, the third angle x
// and the fourth angle y. The first two flip above a third of the 15-bit range (32767 / 3 =
// 10922.3) and the last two above a fifth (6553.4), so each case after the first raises a single
// draw by one to cross its threshold.
TEST_F(CamerasTest, BeatsFlipTheVelocitiesAboveTheirThresholds)
{
    BeatAnimatedCamera module;
    struct Case {
        std::vector<int> draws;
        float distance, angleX, angleY;  // the velocities' signs afterwards
    };
    const Case cases[] = {
        {{10922, 10922, 6553, 6553}, 1, 1, 1},
        {{10923, 10922, 6553, 6553}, -1, 1, 1},
        {{10922, 10923, 6553, 6553}, 1, -1, -1},
        {{10922, 10922, 6554, 6553}, 1, -1, 1},
        {{10922, 10922, 6553, 6554}, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.draws));
        auto camera = Make<BeatAnimatedCameraProcessor>(module, {{L"speed", L"1"}});
        ScriptRand15(c.draws);
        // A processor's first frame does not move it, so no bounce at a range end can disturb the
        // signs checked here.
        Frame(*camera, 3.0, true);
        EXPECT_EQ(camera->GetDistanceVelocity(), c.distance);
        EXPECT_EQ(camera->GetAngleXVelocity(), c.angleX);
        EXPECT_EQ(camera->GetAngleYVelocity(), c.angleY);
    }
    // Without a beat nothing is drawn and nothing flips.
    auto camera = Make<BeatAnimatedCameraProcessor>(module, {{L"speed", L"1"}});
    ScriptRand15({32767});
    Frame(*camera, 3.0, false);
    EXPECT_EQ(camera->GetDistanceVelocity(), 1.0f);
    EXPECT_EQ(camera->GetAngleXVelocity(), 1.0f);
}

// Without bass the distance covers 10 units per second and the angles 0.2. After 0.2 seconds the
// distance would be 5 + 2 = 7, so it is held at 6 and turns back, while the angles have reached
// 0.04. Ten seconds add 2 to the angles, enough to hit either end of a range of 1.
TEST_F(CamerasTest, ABeatCameraBouncesAtBothEndsOfEachRange)
{
    BeatAnimatedCamera module;
    auto camera = Make<BeatAnimatedCameraProcessor>(
        module, {{L"AngleRangeX", L"0,1"}, {L"AngleRangeY", L"0,1"}, {L"DistanceRange", L"5,6"}, {L"zpos_bass_factor", L"2"}});
    struct Step {
        double time;
        float distance, distanceVelocity, angle, angleVelocity;
    };
    const Step steps[] = {
        {0.0, 5, 1, 0, 1},        // the first frame does not move
        {0.2, 6, -1, 0.04f, 1},   // the distance hits its top
        {0.4, 5, 1, 0.08f, 1},    // and its bottom
        {10.4, 6, -1, 1, -1},     // the angles hit their tops
        {20.4, 5, 1, 0, 1},       // and their bottoms
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        const Matrix4x4 world = Frame(*camera, s.time);
        EXPECT_NEAR(camera->GetDistance(), s.distance, 1e-4f);
        EXPECT_EQ(camera->GetDistanceVelocity(), s.distanceVelocity);
        EXPECT_NEAR(camera->GetAngleX(), s.angle, 1e-4f);
        EXPECT_NEAR(camera->GetAngleY(), s.angle, 1e-4f);
        EXPECT_EQ(camera->GetAngleXVelocity(), s.angleVelocity);
        EXPECT_EQ(camera->GetAngleYVelocity(), s.angleVelocity);
        // An angle of 1 stands for 180 degrees, so 0.04 turns the scene by 7.2 degrees.
        ExpectMatrix(world, Then(Then(Then(Translation(-s.distance), Rotation(s.angle * 180, 0, 1, 0)),
                                      Rotation(s.angle * 180, 1, 0, 0)),
                                 Rotation(90, 1, 0, 0)));
    }
    // The bass moves the scene towards the viewer by zpos_bass_factor.
    SetBass(0.5f);
    camera->Start();
    Frame(*camera, 30.0);
    // Repeating time 30 lets no time pass, so the distance is the same whichever argument is
    // evaluated first. The expected shift is 0.5 * 2 = 1.
    EXPECT_NEAR(Frame(*camera, 30.0)(3, 2), 1.0f - camera->GetDistance(), 1e-4f);
}

// Motion follows the time elapsed since the previous call, so a second pass at the same time adds
// nothing. Stopping twice must also be harmless.
TEST_F(CamerasTest, ACameraUsedByTwoPassesAdvancesTwiceTheSecondTimeStill)
{
    BeatAnimatedCamera module;
    GeneratorCamera camera(L"cam", module.CreateProcessor());
    ASSERT_TRUE(camera.GetProcessor()->SetParameter(L"DistanceRange", L"0,100"));
    ASSERT_TRUE(camera.CreateGPUResources(renderer.get()));
    ASSERT_TRUE(camera.Start());
    const auto& processor = static_cast<const BeatAnimatedCameraProcessor&>(*camera.GetProcessor());
    tempo.beat = false;
    camera.Apply(1.0);
    camera.Apply(1.5);
    EXPECT_NEAR(processor.GetDistance(), 5.0f, 1e-4f);  // 10 units per second at no bass
    camera.Apply(1.5);
    EXPECT_NEAR(processor.GetDistance(), 5.0f, 1e-4f);
    camera.Stop();
    camera.Stop();
}

// The speed vector's direction is the axis and its length the rate: 0,2,0 turns 20 degrees about y
// in one second. Bass moves the camera between the two distances, so 0.5 gives 15 by default and
// equal ends cancel it. A zero angle vector adds no tilt.
TEST_F(CamerasTest, ARotatingCameraSpinsTiltsAndFollowsTheBass)
{
    YRotatingCamera module;
    const float spin = std::sqrt(300.0f) * 10.0f;  // the default speed's length, ten degrees per unit
    struct Case {
        std::vector<std::pair<const wchar_t*, const wchar_t*>> parameters;
        float bass;
        d3d9::Matrix expected;  // at time 1 and phase 0
    };
    const Case cases[] = {
        {{}, 0.0f, Then(Translation(-10), Rotation(spin, 1, 1, 1))},
        {{}, 0.5f, Then(Translation(-15), Rotation(spin, 1, 1, 1))},
        {{{L"distance", L"10,10"}}, 1.0f, Then(Translation(-10), Rotation(spin, 1, 1, 1))},
        {{{L"distance", L"10,10"}}, 0.3f, Then(Translation(-10), Rotation(spin, 1, 1, 1))},
        {{{L"angle", L"0,0,0"}}, 0.0f, Then(Translation(-10), Rotation(spin, 1, 1, 1))},
        {{{L"angle", L"0,0,30"}, {L"speed", L"0,2,0"}}, 0.0f,
         Then(Then(Translation(-10), Rotation(30, 0, 0, 1)), Rotation(20, 0, 1, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bass);
        // The phase is drawn while the processor is created, so the script has to be in place
        // before that call.
        ScriptRand15({0});
        std::unique_ptr<GeneratorCameraModuleProcessor> camera(module.CreateProcessor());
        ScriptRand15({});
        for (const auto& [name, value] : c.parameters)
            ASSERT_TRUE(camera->SetParameter(name, value));
        camera->CreateGPUResources(renderer.get());
        ASSERT_TRUE(camera->Start());
        SetBass(c.bass);
        ExpectMatrix(Frame(*camera, 1.0), c.expected);
    }
    std::unique_ptr<GeneratorCameraModuleProcessor> camera(module.CreateProcessor());
    EXPECT_FALSE(camera->SetParameter(L"speed", L"1,x"));
    // Unknown names are accepted whatever their value; only a known parameter such as speed has
    // its text checked.
    EXPECT_TRUE(camera->SetParameter(L"other", L"x"));
}

// The draw is scaled to a phase from 0 up to but not including 10: 16384 / 32768 * 10 = 5.
TEST_F(CamerasTest, EachRotatingCameraStartsAtItsOwnPhase)
{
    YRotatingCamera module;
    ScriptRand15({16384});
    std::unique_ptr<YRotatingCameraProcessor> camera(static_cast<YRotatingCameraProcessor*>(module.CreateProcessor()));
    EXPECT_FLOAT_EQ(camera->GetPhase(), 5.0f);
}

} // namespace
