// The running instance of a shader effect. It works on its own copy of the
// effect's description (variables, textures, samplers, passes, shapes) and
// shares the compiled shaders and the pass programs with the library's
// effect, which keeps them while its GPU set-up lasts.
//
// Each frame: the variables follow the parameters, the eight built-in
// variables take the clock and the audio channels, the audio textures are
// refreshed, pooled render targets are borrowed, every pass whose condition
// holds draws (those into render targets first, then those into the
// output) and the borrowed targets go back.
//
// A stage that has nothing to read (the background, the output, a missing
// lookup cube or picture, a pooled target the pool could not lend) reads
// opaque black. A pooled target without a pool target is left out of the
// frame: its passes do not run.
//
// Contract: render thread only, as every Processor; made by
// ShaderFXEffect::CreateProcessor, which drops one that failed.
#pragma once

#include "control/HeldChannel.h"
#include "core/ValueTypes.h"
#include "effects/shader/FXVariable.h"
#include "effects/Processor.h"
#include "effects/shader/ShaderFXComponent.h"
#include "gpu/shaders/Shader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FXAnimationShape;
class FXPass;
class FXSampler;
class FXShape;
class FXTexture;
class FXTexture_RenderTarget;
class ShaderFXEffect;

namespace GPU {
class GraphicalObject;
class Mapping;
class ShaderProgramHLSL;
class Texture;
} // namespace GPU

class ShaderFXProcessor : public Processor, public ShaderFXComponent {
public:
    // The names of the built-in variables, in their order.
    static const wchar_t* const kBuiltInNames[8];

    // Copies the effect and makes the textures' GPU objects, then a mapping
    // (a stage per input) and a drawable object per pass. Any failure sets
    // the failure flag. The effect must have its GPU set-up on the renderer.
    ShaderFXProcessor(GPU::Renderer* renderer, const ShaderFXEffect* effect);
    ~ShaderFXProcessor() override;

    // Frame count 0 and every clock at the start time; true.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override {}
    void SetTime(const double& time) override { m_currentTime = time; }
    // False, drawing nothing, without input.
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    void EndFrame() override;

    // Variable i follows parameter i, or its default beyond the count; then
    // the built-in variables take this frame's values.
    void UpdateVariables(int parameterCount, const float* parameters);
    // The audio refresh, then every pass into a render target whose
    // condition holds, each in its own scene.
    void RenderTargetPasses();
    void RunPass(int index);
    void BindPassTextures(int index);

    const ShaderFXEffect& GetEffect() const { return *m_effect; }
    const FXVariableList& GetBuiltInVariables() const { return m_builtIns; }
    std::uint32_t GetFrameCount() const { return m_frameCount; }

private:
    // What one input stage reads, resolved once from its name.
    struct Stage {
        enum Kind { Visual, Black, RgbToHsv, HsvToRgb, Sampled } kind = Black;
        const FXSampler* sampler = nullptr;
        FXTexture* texture = nullptr;
        std::wstring sizeName;  // "texture_<stage>_size"
    };
    // Where one shader of a pass keeps what SetShaderConstants sets: the
    // variables, the built-ins and the stages' sizes in their lists' order.
    // The transformation needs no slot: it is read at binding.
    struct Slots {
        std::vector<GPU::ShaderSlot> variables, builtIns, stageSizes;
    };
    struct Pass {
        const FXPass* pass = nullptr;
        GPU::Shader* vertexShader = nullptr;
        GPU::Shader* pixelShader = nullptr;
        GPU::ShaderProgramHLSL* program = nullptr;  // the library effect's
        FXTexture_RenderTarget* target = nullptr;   // null: the output
        std::unique_ptr<FXShape> ownShape;          // an animation shape's copy for this pass
        FXAnimationShape* animation = nullptr;
        std::unique_ptr<GPU::Mapping> mapping;
        std::unique_ptr<GPU::GraphicalObject> object;
        std::vector<Stage> stages;
        Slots vertexSlots, pixelSlots;
    };

    bool PreparePass(int index, const ShaderFXEffect& library);
    bool ShouldRun(const Pass& pass) const;
    // Whether a pass into a render target can draw this frame; the first
    // pooled target left without one in a run is traced.
    bool HasTarget(const Pass& pass);
    // The texture a stage reads this frame, black when there is none.
    GPU::Texture* StageTexture(const Stage& stage) const;
    // Stores the pass's parameters in a shader once, when the pass is made.
    void AddShaderParameters(const Pass& pass, GPU::Shader& shader, Slots& slots) const;
    void SetShaderConstants(Pass& pass);
    void GiveBackTargets();

    std::unique_ptr<ShaderFXEffect> m_effect;
    std::vector<Pass> m_passes;
    std::vector<FXTexture_RenderTarget*> m_targets;
    FXVariableList m_builtIns;
    // What the five audio built-ins follow, from "audiolevel" on.
    HeldChannel m_audio[5];
    std::uint32_t m_frameCount = 0;
    GPU::Texture2D* m_input = nullptr;
    IntSize m_outputSize;
    double m_startTime = 0.0, m_previousTime = 0.0, m_currentTime = 0.0;
    bool m_reportedMissingTarget = false;
};
