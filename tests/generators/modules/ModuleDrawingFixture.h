// What the gl tests of single drawing modules share: on top of the
// generator GPU fixture, a private main target of the test's size, more
// render targets to draw from, cameras, the audio systems fed through the
// fake audio source, and passes that run one module processor into the
// main target as a generator would.
#pragma once

#include "tests/generators/GeneratorGpuFixture.h"

#include "core/SimpleList.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorPass.h"
#include "gpu/Renderer.h"
#include "tests/support/FakeAudioSource.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ModuleDrawingFixture : GeneratorGpuFixture {
    using Parameters = std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>;

    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        DeleteSingleton<GeneratorWaveformSystem>();
        DeleteSingleton<GeneratorSpectrumSystem>();
        AudioAnalyzer::GetInstance()->SetAudioSource(&audio);
    }
    void TearDown() override
    {
        IteratorPtr<GeneratorTexture> it(targets.CreateIterator());
        for (; !it->IsDone(); it->Next()) {
            it->Current()->Stop();
            it->Current()->ReleaseGPUResources();
        }
        targets.Clear(false);
        cameras.Clear(false);
        AudioAnalyzer::GetInstance()->DetachAudioSource();
        DeleteSingleton<GeneratorWaveformSystem>();
        DeleteSingleton<GeneratorSpectrumSystem>();
        GeneratorGpuFixture::TearDown();
    }

    // A renderer of that output size with the main target, private, of the same size.
    bool OpenWithMain(IntSize size)
    {
        if (!Open(size))
            return false;
        main = AddTarget(GeneratorRenderTarget::kMainName, size, true);
        return main != nullptr;
    }
    // A render target of the generator: private in pixels, or shared.
    GeneratorRenderTarget* AddTarget(const wchar_t* name, IntSize size, bool isPrivate)
    {
        auto* target = new TestRenderTarget(name, isPrivate ? size : IntSize(100, 100), !isPrivate, isPrivate);
        targets.Append(target);
        return Prepare(*target) ? target : nullptr;
    }
    // Clears the target's current texture to the colour.
    void Fill(GeneratorRenderTarget& target, const GPU::Color& colour)
    {
        ASSERT_NE(target.GetRenderTarget(), nullptr);
        ASSERT_EQ(renderer->BeginSceneOnTexture(target.GetRenderTarget()), GPU::kSuccess);
        renderer->ClearColor(colour);
        renderer->EndScene();
    }
    void AddCamera(const wchar_t* name, GeneratorCameraModuleProcessor* processor)
    {
        auto* camera = new GeneratorCamera(name, processor);
        cameras.Append(camera);
        EXPECT_TRUE(camera->CreateGPUResources(renderer.get()));
        EXPECT_TRUE(camera->Start());
    }
    // A pass of a new processor of the module into the main target, with
    // the parameters (each must be accepted) and its GPU resources. A clean
    // colour text clears the target before each draw.
    std::unique_ptr<GeneratorPass> MakePass(GeneratorModule& module, Parameters parameters,
                                            const wchar_t* clean = nullptr)
    {
        auto pass = std::make_unique<GeneratorPass>(&module, module.CreateProcessor(), main);
        pass->GetProcessor()->SetLists(&pictures, &targets, &cameras);
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(pass->GetProcessor()->SetParameter(name, value)) << testing::PrintToString(std::wstring(name));
        if (clean) {
            pass->SetClean(true);
            pass->GetCleanColour().Parse(clean);
        }
        EXPECT_TRUE(pass->CreateGPUResources(renderer.get()));
        return pass;
    }
    // One tick of the audio path and the start of a generator frame: the
    // analyser takes the samples, then the spectrum and the waveform systems.
    void Feed(const std::vector<std::int16_t>& samples)
    {
        audio.Deliver(samples);
        now += 0.03;
        AudioAnalyzer::GetInstance()->AnalyzeAt(now);
        GeneratorSpectrumSystem::GetInstance()->Update();
        GeneratorWaveformSystem::GetInstance()->Update();
    }
    // The log lines of the generators, without the renderer's.
    std::vector<std::wstring> GeneratorLogLines() const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : trace->LogLines())
            if (line.rfind(L"GENERATORS : ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // The main target's colours, 0xRRGGBB, top row first.
    std::vector<std::uint32_t> Picture() { return ReadColours(main->GetRenderTarget()); }

    T_SimpleList<GeneratorTexture> pictures{true}, targets{true};
    T_SimpleList<GeneratorCamera> cameras{true};
    GeneratorRenderTarget* main = nullptr;
    FakeAudioSource audio;
    double now = 0;
};
