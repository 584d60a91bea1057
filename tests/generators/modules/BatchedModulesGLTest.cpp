// The modules that draw many copies of one small shape draw them in one
// batch: a frame takes as many draws whatever the count of squares, cubes
// or particles, while a swarm of large shapes still draws one per particle.
#include "tests/generators/modules/ModuleDrawingFixture.h"

#include "generators/modules/AnimatedParticles.h"
#include "generators/modules/ParticleAudio.h"
#include "generators/modules/Spectrum3D.h"
#include "generators/cameras/ZoomingCamera.h"
#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"

namespace {

struct BatchedModulesTest : ModuleDrawingFixture {
    void SetUp() override
    {
        ModuleDrawingFixture::SetUp();
        ASSERT_TRUE(OpenWithMain(IntSize(64, 48)));
        GeneratorRenderTarget* white = AddTarget(L"white", IntSize(8, 8), true);
        ASSERT_NE(white, nullptr);
        Fill(*white, GPU::Color(1, 1, 1, 1));
        ZoomingCamera zoom;
        GeneratorCameraModuleProcessor* eye = zoom.CreateProcessor();
        for (const wchar_t* name : {L"distance_min", L"distance_max"})
            eye->SetParameter(name, L"3");
        AddCamera(L"eye", eye);
    }
    // The draws of the second frame of a pass of the module.
    std::uint64_t DrawsOfAFrame(GeneratorModule& module, Parameters parameters)
    {
        auto pass = MakePass(module, parameters, L"0,0,0,1");
        EXPECT_TRUE(pass->Start(0));
        pass->Process(0);
        const auto draws = [this] {
            return static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice()->GetWorkCounts().fullTargetDraws;
        };
        const std::uint64_t before = draws();
        pass->Process(0.04);
        const std::uint64_t frame = draws() - before;
        pass->Stop();
        pass->ReleaseGPUResources();
        return frame;
    }

    ParticleAudio squares;
    Spectrum3D grid;
    AnimatedParticles swarm;
};

TEST_F(BatchedModulesTest, AFrameTakesTheSameDrawsForTwoCopiesAsForMany)
{
    EXPECT_EQ(DrawsOfAFrame(squares, {{L"texture", L"white"}, {L"resolution", L"2"}}),
              DrawsOfAFrame(squares, {{L"texture", L"white"}, {L"resolution", L"160"}}));
    EXPECT_EQ(DrawsOfAFrame(grid, {{L"texture", L"white"}, {L"camera", L"eye"}, {L"resolution", L"1,2"}}),
              DrawsOfAFrame(grid, {{L"texture", L"white"}, {L"camera", L"eye"}, {L"resolution", L"12,10"}}));
    for (const wchar_t* shape : {L"cube", L"plane"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(shape)));
        EXPECT_EQ(
            DrawsOfAFrame(swarm, {{L"texture", L"white"}, {L"camera", L"eye"}, {L"shape", shape}, {L"particles", L"2"}}),
            DrawsOfAFrame(swarm,
                          {{L"texture", L"white"}, {L"camera", L"eye"}, {L"shape", shape}, {L"particles", L"200"}}));
    }
    // A sphere of 17 by 17 vertices is drawn on its own: a batch would cost
    // more placing its vertices than it saves in draws.
    const std::uint64_t two = DrawsOfAFrame(
        swarm, {{L"texture", L"white"}, {L"camera", L"eye"}, {L"resolution", L"16"}, {L"particles", L"2"}});
    const std::uint64_t many = DrawsOfAFrame(
        swarm, {{L"texture", L"white"}, {L"camera", L"eye"}, {L"resolution", L"16"}, {L"particles", L"48"}});
    EXPECT_EQ(many - two, 46u);
}

} // namespace
