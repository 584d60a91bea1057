// The generator module "Effect": runs one effect of the effect library on a
// texture of the generator and lets it draw into the pass's target. Each of
// the effect's four parameters is a base value plus the bass level times an
// influence of its own. Effects need shaders, so the module asks for GPU
// level 2 and generators that use it are left out on weaker cards.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"
#include "generators/modules/GeneratorBassChannel.h"

#include <array>
#include <memory>
#include <optional>

class Effect;
class Processor;

class EffectModule : public GeneratorModule {
public:
    EffectModule() : GeneratorModule(L"Effect") {}
    GeneratorModuleProcessor* CreateProcessor() override;
    int GetRequiredLevel() const override { return 2; }
};

class EffectModuleProcessor : public GeneratorModuleProcessor {
public:
    static constexpr int kParameterCount = 4;

    EffectModuleProcessor();
    ~EffectModuleProcessor() override;

    // Needs a texture and an effect that has not failed its GPU set-up, and a
    // processor the effect makes and starts; a processor that will not start
    // is deleted at once, without Stop.
    bool Start(double time) override;
    void Stop() override;
    // Ends the pass's scene around the effect, which opens its own scenes,
    // and begins it again for the pass to end.
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" (true even when no texture has that name, so that only Start
    // fails), "name" (false, with a log line, when the effect library has no
    // effect of that exact name), "param1" to "param4" and
    // "param1_bass_influence" to "param4_bass_influence" (true whether or
    // not the value parses); false for any other name.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // What the effect receives for a bass level (0 without the channel):
    // each base value plus bass times its influence, unclamped.
    std::array<float, kParameterCount> ComputeParameters(float bass) const;
    // The effect's running processor, between a successful Start and Stop.
    Processor* GetProcessor() const { return m_processor.get(); }

private:
    Effect* m_effect = nullptr;          // the effect library's
    GeneratorTexture* m_texture = nullptr; // the generator's
    GeneratorString m_name{L""};
    std::array<GeneratorValue, kParameterCount> m_parameters;
    std::array<GeneratorValue, kParameterCount> m_bassInfluences;
    std::unique_ptr<Processor> m_processor;
    GeneratorBassChannel m_bass;
};
