// The "Effect" module on Mesa's software GL, with a recording fake effect in
// the effect library: the order of its calls around the pass's scene, what
// each frame gives it, its failures and the trapped exception.
#include "tests/generators/modules/PaintedTargetFixture.h"

#include "control/Channel.h"
#include "effects/EffectLibrary.h"
#include "generators/modules/EffectModule.h"
#include "tests/support/FakeControllerSource.h"
#include "tests/support/FakeProcessor.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Notes, before each frame call, whether a scene was open then.
class SceneWatchingProcessor : public FakeProcessor {
public:
    // The script is kept by reference and written to in each frame call, so it must outlive the
    // processor.
    SceneWatchingProcessor(GPU::Renderer* renderer, ProcessorScript& script) : FakeProcessor(renderer, script), m_script(script)
    {
    }
    void SetTime(const double& time) override
    {
        // The note comes before the base call, so in the script's list each scene state stands
        // directly in front of the call it belongs to.
        Note();
        FakeProcessor::SetTime(time);
    }
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int count,
                 const float* parameters) override
    {
        Note();
        return FakeProcessor::Process(renderer, output, input, count, parameters);
    }
    void EndFrame() override
    {
        Note();
        FakeProcessor::EndFrame();
    }

private:
    void Note() { m_script.calls.push_back(GetRenderer()->IsInsideScene() ? "in scene" : "no scene"); }
    ProcessorScript& m_script;
};

// Makes the watching processors. CreateProcessor is given no renderer, so the effect keeps the one
// from its GPU set-up and passes it on.
class SceneWatchingEffect : public FakeProcessorEffect {
public:
    SceneWatchingEffect(const wchar_t* name, ProcessorScript& script) : FakeProcessorEffect(name, script), m_script(script) {}
    Processor* CreateProcessor() override
    {
        // The renderer is null until CreateGPUResources has run, so the library's GPU set-up must
        // come first. The caller has to delete the processor.
        return new SceneWatchingProcessor(m_renderer, m_script);
    }
    bool CreateGPUResources(GPU::Renderer* renderer) override
    {
        m_renderer = renderer;
        return FakeProcessorEffect::CreateGPUResources(renderer);
    }

private:
    ProcessorScript& m_script;
    GPU::Renderer* m_renderer = nullptr;
};

// Puts one watching effect in an otherwise empty effect library. Three colours tell the results
// apart: the texture is green or whatever a test paints, the effect fills with blue and the pass
// cleans with red.
struct EffectModuleDrawTest : PaintedTargetFixture {
    void SetUp() override
    {
        PaintedTargetFixture::SetUp();
        DeleteSingleton<EffectLibrary>();
        // The effect has to be in the library before the library's CreateGPUResources, since that
        // call is what hands it the renderer.
        effect = new SceneWatchingEffect(L"Watcher", script);
        EffectLibrary::GetInstance()->AddEffect(effect, L"Test");
        ASSERT_TRUE(EffectLibrary::GetInstance()->CreateGPUResources(renderer.get()));
        script.colour = GPU::Color(0, 0, 1, 1);
    }
    void TearDown() override
    {
        // The effects let go of their GPU resources first, while the base fixture's renderer still
        // stands.
        EffectLibrary::GetInstance()->ReleaseGPUResources();
        DeleteSingleton<EffectLibrary>();
        PaintedTargetFixture::TearDown();
    }
    // A pass whose first parameter follows the bass, 0.2 plus half of it, and whose third stays at
    // 1.5. The second and fourth are not set and so arrive as 0. The processor, if asked for,
    // still belongs to the pass.
    std::unique_ptr<GeneratorPass> Watcher(EffectModuleProcessor** processor = nullptr)
    {
        return MakePass(module, {{L"texture", L"paint"}, {L"name", L"Watcher"}, {L"param1", L"0.2"},
                                 {L"param1_bass_influence", L"0.5"}, {L"param3", L"1.5"}},
                        L"1,0,0", processor);
    }

    EffectModule module;
    ProcessorScript script;
    SceneWatchingEffect* effect = nullptr; // the effect library's
};

TEST_F(EffectModuleDrawTest, TheEffectRunsOutsideThePassSceneWhichIsBegunAgainAfterIt)
{
    // This source supplies the bass channel: at 0.6 the first parameter becomes 0.2 + 0.6 x 0.5 =
    // 0.5, as checked below.
    FakeControllerSource audio(L"audio", L"Fake audio");
    audio.GetChannel(L"bass")->SetValue(0.6f, false);
    EffectModuleProcessor* processor = nullptr;
    auto pass = Watcher(&processor);
    ASSERT_TRUE(pass->Start(2.0));
    EXPECT_EQ(script.calls, std::vector<std::string>{"start " + std::to_string(2.0)});

    script.calls.clear();
    GPU::RenderTarget2D* target = main.GetRenderTarget();
    // The scene is opened by hand and Render called directly, so that the scene can be examined
    // the moment Render returns, before anything closes it.
    ASSERT_EQ(renderer->BeginSceneOnTexture(target), GPU::kSuccess);
    processor->Render(2.5, target);
    // Render must hand back an open scene on the same target, because its caller goes on to end
    // it.
    EXPECT_TRUE(renderer->IsInsideScene());
    EXPECT_EQ(renderer->GetSceneTarget(), target);
    renderer->EndScene();
    // Time, process and end come in this order, each with the scene closed. One call made too
    // early or too late would show as "in scene" in front of it.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"no scene", "time " + std::to_string(2.5), "no scene",
                                                       "process", "no scene", "end"}));
    EXPECT_EQ(script.lastOutput, target);
    EXPECT_EQ(script.lastInput, paint.GetRenderTarget());
    ASSERT_EQ(script.lastParameters.size(), 4u);
    EXPECT_FLOAT_EQ(script.lastParameters[0], 0.5f);
    EXPECT_FLOAT_EQ(script.lastParameters[1], 0.0f);
    EXPECT_FLOAT_EQ(script.lastParameters[2], 1.5f);
    EXPECT_FLOAT_EQ(script.lastParameters[3], 0.0f);

    pass->Stop();
    // Stop both stops the processor and deletes it, exactly once.
    EXPECT_EQ(script.calls.back(), "stop");
    EXPECT_EQ(script.deleted, 1);
}

TEST_F(EffectModuleDrawTest, WhatTheEffectDrawsIsWhatThePassLeavesAndWithoutItTheClean)
{
    auto pass = Watcher();
    ASSERT_TRUE(pass->Start(0.0));
    script.fill = true;
    Frame(*pass, 0.0);
    EXPECT_EQ(MainColours(), std::vector<std::uint32_t>(kWidth * kHeight, 0x0000FFu));
    // Without the bass channel the bass counts as 0.
    EXPECT_FLOAT_EQ(script.lastParameters.at(0), 0.2f);

    // With nothing drawn by the effect, the red of the pass's clean has to remain; the blue of the
    // previous frame must not show through.
    script.fill = false;
    script.drawn = false;
    Frame(*pass, 0.04);
    EXPECT_EQ(MainColours(), std::vector<std::uint32_t>(kWidth * kHeight, 0xFF0000u));
    pass->Stop();
}

// The module catches the exception itself, so the pass's own handler logs nothing and the frame
// ends normally with the clean in place.
TEST_F(EffectModuleDrawTest, AnExceptionIsTrappedAndTheSceneBegunAgain)
{
    auto pass = Watcher();
    ASSERT_TRUE(pass->Start(0.0));
    script.throws = true;
    // Drops the entry from Start, leaving only the calls of the frame that throws.
    script.calls.clear();
    Frame(*pass, 0.5);
    EXPECT_EQ(trace->Count(L"Exception trapped doing EffectModuleProcessor"), 1);
    EXPECT_EQ(trace->Count(L"Got exception in GeneratorPass Process"), 0);
    // The exception leaves the frame's sequence early, so EndFrame is not called after a failed
    // call.
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "end"), 0);
    EXPECT_EQ(MainColours(), std::vector<std::uint32_t>(kWidth * kHeight, 0xFF0000u));
    pass->Stop();
}

// The processor is created, refuses to start and is deleted within Start. The module then holds
// null, so the later Stop finds nothing to stop.
TEST_F(EffectModuleDrawTest, AProcessorThatWillNotStartIsDeletedWithoutAStop)
{
    script.startSucceeds = false;
    EffectModuleProcessor* processor = nullptr;
    auto pass = Watcher(&processor);
    EXPECT_FALSE(pass->Start(1.0));
    EXPECT_EQ(processor->GetProcessor(), nullptr);
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.deleted, 1);
    pass->Stop();
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "stop"), 0);
}

TEST_F(EffectModuleDrawTest, AnEffectThatFailedItsGpuSetUpIsRefusedAtStart)
{
    auto pass = Watcher();
    // The effect fails only after the pass was made, so its name was already accepted and the
    // refusal has to come from Start.
    effect->Fail();
    ASSERT_TRUE(effect->HasFailed());
    EXPECT_FALSE(pass->Start(0.0));
    // The failure is noticed before CreateProcessor is called, so there is no processor to delete.
    EXPECT_EQ(script.created, 0);
    EXPECT_EQ(trace->Count(L"Error in EffectModuleProcessor: could not create effect processor: effect Watcher"), 1);
}

} // namespace
