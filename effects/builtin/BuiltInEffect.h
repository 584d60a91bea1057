// The built-in family: the sixteen built-in effects, their processors and the
// helpers only they use. It uses the top of effects/ (Effect, Processor,
// ProcessorTools, EffectLibrary).

// What the sixteen built-in effects share: a fixed list of up to three
// parameters, required level 0, and the renderer of the last
// CreateGPUResources, which every processor they make is bound to. Each
// built-in effect is a subclass that names itself and its parameters and
// makes its processor; its file ends with it.
#pragma once

#include "effects/Effect.h"
#include "effects/Processor.h"

#include <array>
#include <initializer_list>

struct BuiltInParameter {
    const wchar_t* name;
    float defaultValue;
};

class BuiltInEffect : public Effect {
public:
    static constexpr int kMaxParameters = 3;

    // Remembers the renderer; true.
    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override {}
    int GetParameterCount() override { return m_count; }
    const wchar_t* GetParameterName(int index) override;
    // 0 outside the list.
    float GetParameterDefault(int index) override;

    GPU::Renderer* GetRenderer() const { return m_renderer; }

protected:
    // At most kMaxParameters parameters; the names must be literals.
    BuiltInEffect(const wchar_t* name, std::initializer_list<BuiltInParameter> parameters);

private:
    std::array<BuiltInParameter, kMaxParameters> m_parameters{};
    int m_count = 0;
    GPU::Renderer* m_renderer = nullptr;  // not owned
};

// What the built-in processors share: they keep the frame time, which none
// of them draws with, and have nothing to do at the end of a frame.
class BuiltInProcessor : public Processor {
public:
    using Processor::Processor;
    void SetTime(const double& time) override { m_time = time; }
    void EndFrame() override {}

protected:
    double m_time = 0;
};
