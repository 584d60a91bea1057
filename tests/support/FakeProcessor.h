// A processor and an effect for tests of what drives them. The processor
// records every call and what each frame received; its switches make the
// start fail, the frame draw nothing or throw, and, given a renderer,
// it fills its output with one colour and leaves additive blending set
// (as processors that add their passes do).
//
//     ProcessorScript script;
//     FakeProcessorEffect effect(L"Fake", script);
//     element.SetEffect(&effect);         // the element owns the processor
//     script.drawn = false;               // frames from now on draw nothing
//     script.clock = &*fakeClock;         // and each takes drawMs on it
#pragma once

#include "effects/Effect.h"
#include "effects/Processor.h"
#include "gpu/GPUValues.h"
#include "gpu/Renderer.h"
#include "tests/support/FakeSysTime.h"

#include <stdexcept>
#include <string>
#include <vector>

// What the processors of one effect do and what they received; shared by
// every processor the effect makes, so a test reads it after the element
// has deleted its processor.
struct ProcessorScript {
    bool startSucceeds = true;
    bool drawn = true;
    bool throws = false;
    // Set: the output is cleared to this colour in a scene of its own.
    bool fill = false;
    GPU::Color colour;
    // Given a clock, each frame's drawing takes this long on it.
    FakeSysTime* clock = nullptr;
    std::uint32_t drawMs = 0;

    std::vector<std::string> calls;
    GPU::Texture2D* lastOutput = nullptr;
    GPU::Texture2D* lastInput = nullptr;
    std::vector<float> lastParameters;
    int created = 0;
    int deleted = 0;
};

class FakeProcessor : public Processor {
public:
    FakeProcessor(GPU::Renderer* renderer, ProcessorScript& script) : Processor(renderer), m_script(script)
    {
        ++m_script.created;
    }
    ~FakeProcessor() override { ++m_script.deleted; }

    bool Start(GPU::Renderer*, const double& t) override
    {
        m_script.calls.push_back("start " + std::to_string(t));
        return m_script.startSucceeds;
    }
    void Stop() override { m_script.calls.push_back("stop"); }
    void SetTime(const double& t) override { m_script.calls.push_back("time " + std::to_string(t)); }
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int count,
                 const float* parameters) override
    {
        m_script.calls.push_back("process");
        m_script.lastOutput = output;
        m_script.lastInput = input;
        m_script.lastParameters.assign(parameters, parameters + count);
        if (m_script.clock)
            m_script.clock->Advance(m_script.drawMs);
        if (m_script.throws)
            throw std::runtime_error("fake processor failed");
        if (m_script.fill && renderer) {
            renderer->BeginSceneOnTexture(output);
            renderer->ClearColor(m_script.colour);
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
            renderer->EndScene();
        }
        return m_script.drawn;
    }
    void EndFrame() override { m_script.calls.push_back("end"); }

private:
    ProcessorScript& m_script;
};

class FakeProcessorEffect : public Effect {
public:
    FakeProcessorEffect(const wchar_t* name, ProcessorScript& script, GPU::Renderer* renderer = nullptr)
        : Effect(name), m_script(script), m_renderer(renderer)
    {
    }
    bool CreateGPUResources(GPU::Renderer* renderer) override
    {
        m_renderer = renderer;
        return !m_failSetUp;
    }
    void ReleaseGPUResources() override {}
    Processor* CreateProcessor() override { return new FakeProcessor(m_renderer, m_script); }
    int GetParameterCount() override { return 2; }
    const wchar_t* GetParameterName(int index) override { return index == 0 ? L"First" : index == 1 ? L"Second" : nullptr; }
    float GetParameterDefault(int) override { return 0.5f; }
    // Fails the effect's GPU set-up, which marks it as unable to run.
    void Fail()
    {
        m_failSetUp = true;
        TryCreateGPUResources(m_renderer);
    }

private:
    ProcessorScript& m_script;
    GPU::Renderer* m_renderer;
    bool m_failSetUp = false;
};
