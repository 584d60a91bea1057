// The particle module on Mesa's software GL: its six blend modes over a
// solid target, the swarm it steps from the audio pulse and the beat, and
// the counts it starts with or refuses.
#include "tests/generators/GeneratorGpuFixture.h"
#include "tests/generators/modules/UploadedPictureTexture.h"

#include "control/ControllerService.h"
#include "core/SimpleList.h"
#include "generators/modules/AnimatedParticles.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorPass.h"
#include "generators/cameras/ZoomingCamera.h"
#include "tests/support/FakeControllerSource.h"
#include "tests/support/FakeTempoSource.h"

#include <wx/string.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

const IntSize kSize(64, 48);

// The lists hold plain pointers to objects that belong to the fixture or to the test body. SetUp
// enters the camera and the target. Each test appends its own "skin" to pictures before it calls
// Make, which looks that name up.
struct AnimatedParticlesTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        // A controller service left by another test could still offer a bass pulse, so each test
        // starts without one.
        DeleteSingleton<ControllerService>();
        ASSERT_NE(Open(kSize), nullptr);
        tempo.beat = false;
        TempoService::GetInstance()->SetTempoSource(&tempo);
        // The scene three units in front of the eye, beat or not.
        ZoomingCamera zoom;
        // Only the processor is needed after this. The module that made it is gone when SetUp
        // returns, while the camera lives on.
        camera = std::make_unique<GeneratorCamera>(L"eye", zoom.CreateProcessor());
        // With both ends of the range at 3 the zoom has no room to move, so neither sound nor beat
        // shifts the view.
        for (const wchar_t* name : {L"distance_min", L"distance_max"})
            camera->GetProcessor()->SetParameter(name, L"3");
        ASSERT_TRUE(camera->CreateGPUResources(renderer.get()));
        ASSERT_TRUE(camera->Start());
        cameras.Append(camera.get());
        targets.Append(&target);
        ASSERT_TRUE(Prepare(target));
    }
    void TearDown() override
    {
        target.Stop();
        // A test may have fixed the random draws. The empty script keeps them from reaching the
        // next test.
        ScriptRand15({});
        // The service was given the address of a fixture member, so it must let go of it before
        // the fixture is destroyed.
        TempoService::GetInstance()->ClearTempoSource();
        DeleteSingleton<ControllerService>();
        GeneratorGpuFixture::TearDown();
    }
    // A processor of the module with the lists, the texture "skin", the
    // camera and the given parameters.
    AnimatedParticlesProcessor* Make(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters)
    {
        auto* processor = static_cast<AnimatedParticlesProcessor*>(module.CreateProcessor());
        // The lists come first, because "texture" and "camera" are resolved by name in them.
        processor->SetLists(&pictures, &targets, &cameras);
        EXPECT_TRUE(processor->SetParameter(L"texture", L"skin"));
        EXPECT_TRUE(processor->SetParameter(L"camera", L"eye"));
        // Out-of-range numbers, such as -1 particles, have to be accepted here too. Their limits
        // take effect only when the pass starts.
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(processor->SetParameter(name, value)) << name;
        return processor;
    }
    // Clearing the target on every frame gives the blend a known colour to work on, so one frame's
    // result does not build on the last. The processor from Make is handed to the pass, and the
    // tests do not delete it themselves.
    std::unique_ptr<GeneratorPass> MakePass(AnimatedParticlesProcessor* processor, const wchar_t* clean)
    {
        auto pass = std::make_unique<GeneratorPass>(&module, processor, &target);
        pass->SetClean(true);
        EXPECT_TRUE(pass->GetCleanColour().Parse(clean));
        EXPECT_TRUE(pass->CreateGPUResources(renderer.get()));
        return pass;
    }
    // The pass has to draw between BeginFrame and EndFrame, and the colours are read once the
    // frame is closed. They come packed as red, green and blue from bit 16 down.
    std::vector<std::uint32_t> Frame(GeneratorPass& pass, double time)
    {
        renderer->BeginFrame();
        pass.Process(time);
        renderer->EndFrame();
        return ReadColours(target.GetRenderTarget());
    }

    FakeTempoSource tempo;
    AnimatedParticles module;
    std::unique_ptr<GeneratorCamera> camera;
    T_SimpleList<GeneratorTexture> pictures{false, false}, targets{false, false};
    T_SimpleList<GeneratorCamera> cameras{false, false};
    TestRenderTarget target{L"mainRenderTarget", kSize, false, true};
};

TEST_F(AnimatedParticlesTest, EachModeBlendsTheShapeOverTheTarget)
{
    // Half-transparent (51, 204, 153) over (102, 153, 204).
    UploadedPictureTexture skin(L"skin", renderer.get(), IntSize(4, 4), UploadedPictureTexture::Solid(51, 204, 153, 128));
    pictures.Append(&skin);
    // About 0.502. Copy, add and subtract weight the shape by it, while multiply, minimum and
    // maximum leave it out.
    const float a = 128 / 255.0f;
    // For red, copy gives 25.6 + 50.8 = 76.4, add gives 25.6 + 102 = 127.6 and subtract gives 102
    // - 25.6 = 76.4. Green and blue would pass 255 when added (255.4 and 280.8), so they are
    // expected to stop there.
    const struct {
        const wchar_t* mode;
        float red, green, blue;
    } cases[] = {
        {L"copy", 51 * a + 102 * (1 - a), 204 * a + 153 * (1 - a), 153 * a + 204 * (1 - a)},
        {L"add", 51 * a + 102, 255, 255},
        {L"subtract", 102 - 51 * a, 153 - 204 * a, 204 - 153 * a},
        {L"multiply", 51 * 102 / 255.0f, 204 * 153 / 255.0f, 153 * 204 / 255.0f},
        {L"minimum", 51, 153, 153},
        {L"maximum", 102, 204, 204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << wxString(c.mode).utf8_str().data());
        // One plane far wider than the view.
        AnimatedParticlesProcessor* processor =
            Make({{L"shape", L"plane"}, {L"size", L"40"}, {L"particles", L"1"}, {L"mode", c.mode}});
        // The clean colour is (102, 153, 204) as fractions of 255: 0.4 * 255 = 102.
        auto pass = MakePass(processor, L"0.4,0.6,0.8");
        ASSERT_TRUE(pass->Start(0.0));
        // The second frame comes half a second later, so the plane must still cover every pixel
        // after the swarm has been stepped.
        for (double time : {0.0, 0.5}) {
            const std::vector<std::uint32_t> colours = Frame(*pass, time);
            ASSERT_EQ(colours.size(), std::size_t(kSize.width * kSize.height));
            for (std::uint32_t colour : colours) {
                // The tolerance of 2 takes up rounding to whole steps. Red is read without a mask,
                // so the top byte of a colour has to be zero.
                ASSERT_NEAR(float(colour >> 16), c.red, 2.0f) << std::hex << colour << " at " << time;
                ASSERT_NEAR(float(colour >> 8 & 0xFF), c.green, 2.0f) << std::hex << colour << " at " << time;
                ASSERT_NEAR(float(colour & 0xFF), c.blue, 2.0f) << std::hex << colour << " at " << time;
            }
        }
        pass->Stop();
        pass->ReleaseGPUResources();
    }
}

// The expected swarm is stepped from the processor's own state before each frame, with the same
// StepSwarm. What is tested is therefore which values the processor feeds into the step, not the
// motion formula, and differences cannot build up over the frames.
TEST_F(AnimatedParticlesTest, EachFrameStepsTheSwarmWithThePulseTheBeatAndTheFrameTime)
{
    UploadedPictureTexture skin(L"skin", renderer.get(), IntSize(4, 4), UploadedPictureTexture::Solid(255, 255, 255));
    pictures.Append(&skin);
    // Every draw the same, so the start and the steps are known.
    ScriptRand15({777});
    AnimatedParticlesProcessor* processor =
        Make({{L"shape", L"cube"}, {L"size", L"0.5"}, {L"particles", L"2.5"}, {L"repulsion", L"2"}});
    auto pass = MakePass(processor, L"0,0,0,1");
    ASSERT_TRUE(pass->Start(1.0));
    // The count of 2.5 is rounded up to three particles, while the step below still receives 2.5.
    ASSERT_EQ(processor->GetParticles().size(), 3u);

    // Each frame: its time, the bass pulse channel (none below 0), the beat.
    const struct {
        double time;
        float pulse;
        bool beat;
    } frames[] = {{1.05, -1, false}, {1.1, 0.7f, false}, {1.125, 0.7f, true}, {1.125, -1, false}};
    // Stays null while a frame has no pulse. It is made at the first pulse, kept for the next, and
    // destroyed for the last frame, which shows that the processor does not hold on to an old
    // value.
    std::unique_ptr<FakeControllerSource> audio;
    double last = 1.0;
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame at " << f.time);
        if (f.pulse >= 0 && !audio)
            audio = std::make_unique<FakeControllerSource>(L"audio", L"0");
        if (f.pulse < 0)
            audio.reset();
        else
            audio->GetChannel(L"basspulse")->SetValue(f.pulse, false);
        tempo.beat = f.beat;

        // This has to be a copy taken before Frame, which moves the processor's own particles.
        std::vector<ParticleMotion> expected = processor->GetParticles();
        SwarmStep step;
        // Time is counted in units of 25 ms. The four frames give 2, 2, 1 and 0, the last because
        // its time repeats the one before.
        step.f = float((f.time - last) / 0.025);
        // Without an audio source the processor is expected to use a pulse of 0.1.
        step.pulse = f.pulse >= 0 ? f.pulse : 0.1f;
        step.count = 2.5f;
        step.repulsion = 2;
        step.beat = f.beat;
        StepSwarm(expected.data(), expected.size(), step);
        last = f.time;

        Frame(*pass, f.time);
        const std::vector<ParticleMotion>& actual = processor->GetParticles();
        for (std::size_t i = 0; i < expected.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(actual[i].position[c], expected[i].position[c]);
                EXPECT_FLOAT_EQ(actual[i].velocity[c], expected[i].velocity[c]);
            }
    }
    pass->Stop();
    // Stopping empties the swarm, so a later start cannot go on from old positions.
    EXPECT_TRUE(processor->GetParticles().empty());
    pass->ReleaseGPUResources();
}

TEST_F(AnimatedParticlesTest, CountsAreLimitedAndShapesAboveTheVertexLimitRefused)
{
    UploadedPictureTexture skin(L"skin", renderer.get(), IntSize(4, 4), UploadedPictureTexture::Solid(255, 0, 0));
    pictures.Append(&skin);
    // Too many particles are cut to 1024 and a negative count becomes 0, and both still start. A
    // shape that needs too many vertices is refused instead: the donuts come to 1024 * 10201, over
    // ten million. The cylinder shows that a single particle can be too much.
    const struct {
        const wchar_t* shape;
        const wchar_t* particles;
        const wchar_t* resolution;
        bool starts;
        std::size_t count;
    } cases[] = {
        {L"cube", L"2000", L"20", true, 1024},
        {L"cube", L"-1", L"20", true, 0},
        {L"plane", L"1024", L"100000", true, 1024}, // a plane has no resolution
        {L"sphere", L"4", L"0", true, 4},            // one cell each way at least
        {L"donut", L"1024", L"100", false, 0},       // 101 x 101 vertices each
        {L"cylinder", L"1", L"3000", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << wxString(c.shape).utf8_str().data() << " "
                                        << wxString(c.particles).utf8_str().data());
        // Earlier cases may have logged, so only the growth is checked: one line for a refusal,
        // none for a start.
        const std::size_t logLines = trace->LogLines().size();
        AnimatedParticlesProcessor* processor =
            Make({{L"shape", c.shape}, {L"particles", c.particles}, {L"resolution", c.resolution}});
        auto pass = MakePass(processor, L"0,0,1,1");
        EXPECT_EQ(pass->Start(0.0), c.starts);
        EXPECT_EQ(trace->LogLines().size(), logLines + (c.starts ? 0 : 1));
        // A refused start must leave no particles behind.
        EXPECT_EQ(processor->GetParticles().size(), c.count);
        // Only a pass that started is drawn and stopped, but the GPU resources are released either
        // way, since MakePass created them.
        if (c.starts) {
            Frame(*pass, 0.04);
            pass->Stop();
        }
        pass->ReleaseGPUResources();
    }
}

TEST_F(AnimatedParticlesTest, WithoutCameraOrTextureTheModuleRefusesToStart)
{
    UploadedPictureTexture skin(L"skin", renderer.get(), IntSize(4, 4), UploadedPictureTexture::Solid(255, 0, 0));
    pictures.Append(&skin);
    // Each turn sets one of the two and leaves the other out. Both names are in the lists, so the
    // refusal comes from the parameter not given and not from a failed lookup.
    for (const wchar_t* given : {L"texture", L"camera"}) {
        // No pass takes this processor, so the test owns it.
        std::unique_ptr<GeneratorModuleProcessor> processor(module.CreateProcessor());
        processor->SetLists(&pictures, &targets, &cameras);
        // One side is made a std::wstring so that the text is compared. Two bare pointers would
        // compare addresses.
        EXPECT_TRUE(processor->SetParameter(given, given == std::wstring(L"texture") ? L"skin" : L"eye"));
        // Set-up has to succeed first, so that the refusal below is Start's own.
        ASSERT_TRUE(processor->CreateGPUResources(renderer.get()));
        EXPECT_FALSE(processor->Start(0.0)) << wxString(given).utf8_str().data() << " only";
    }
}

} // namespace
