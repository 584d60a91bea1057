// An effect for tests that need one in the effect library: no parameters,
// and processors that draw nothing and report success, so a user of the
// effect runs its whole path without a picture of its own.
#pragma once

#include "effects/Effect.h"
#include "effects/Processor.h"

class PassThroughProcessor : public Processor {
public:
    using Processor::Processor;
    bool Start(GPU::Renderer*, const double&) override { return true; }
    void Stop() override {}
    void SetTime(const double&) override {}
    bool Process(GPU::Renderer*, GPU::Texture2D*, GPU::Texture2D*, int, const float*) override { return true; }
    void EndFrame() override {}
};

class PassThroughEffect : public Effect {
public:
    explicit PassThroughEffect(const wchar_t* name) : Effect(name) {}
    bool CreateGPUResources(GPU::Renderer* renderer) override
    {
        m_renderer = renderer;
        return true;
    }
    void ReleaseGPUResources() override { m_renderer = nullptr; }
    Processor* CreateProcessor() override { return new PassThroughProcessor(m_renderer); }
    int GetParameterCount() override { return 0; }
    const wchar_t* GetParameterName(int) override { return nullptr; }
    float GetParameterDefault(int) override { return 0.0f; }

private:
    GPU::Renderer* m_renderer = nullptr;
};
