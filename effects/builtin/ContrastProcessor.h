// Brightness and contrast, the default final effect of the mix. Both
// processors give (input + b) x (1 + c) in red, green and blue, clamped to
// 0..1, with b = brightness - 0.5 - 0.5 c, and both skip all work while the
// two parameters are at their defaults, so the neutral final effect is free.
// The level-1 processor draws once through a pixel shader and keeps the
// input's alpha; the level-0 one gets there with fixed-function blending in
// two scenes and a private target, and its output is opaque. From level 2
// the shader's processor is also a pointwise stage, which an element may
// draw later with others.
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <memory>

class Contrast;

class ContrastProcessorGPULevel1 : public BuiltInProcessor {
public:
    // Compiles "shaders:contrast_ps_1_3.psh".
    ContrastProcessorGPULevel1(GPU::Renderer* renderer, Contrast* effect);
    ~ContrastProcessorGPULevel1() override;

    // False when the surface cannot be made or the shader did not compile.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    PointwiseOffer OfferPointwise(GPU::Renderer* renderer, int parameterCount, const float* parameters,
                                  GPU::Picture* inputs, GPU::PointwiseStage& stage) override;

    // (colour + k.x) x (1 + k.y), clamped, alpha kept: the shader's arithmetic.
    static const GPU::PointwiseFunction kFunction;

private:
    std::unique_ptr<GPU::GPUSurface> m_surface;
    Contrast* m_effect;  // not owned
    GPU::PixelShaderHLSL* m_pixelShader = nullptr;  // owned
    GPU::ShaderProgramHLSL* m_program = nullptr;    // owned
    GPU::ShaderSlot m_brightness = GPU::kNoSlot, m_contrast = GPU::kNoSlot;
};

class ContrastProcessorGPULevel0 : public BuiltInProcessor {
public:
    ContrastProcessorGPULevel0(GPU::Renderer* renderer, Contrast* effect);

    // False when the work target or a surface cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_plainSurface;
    std::unique_ptr<GPU::GPUSurface> m_offsetSurface;
    // Opaque black, added last so that the output's alpha is 1.
    std::unique_ptr<GPU::GPUSurface> m_alphaSurface;
    Contrast* m_effect;  // not owned
    std::unique_ptr<GPU::RenderTarget2D> m_workTarget;
};

// "Contrast": required level 2 on a device of level 2 or more, else 0; a
// level-0 device gets the fixed-function processor, every other the shader.
class Contrast : public BuiltInEffect {
public:
    Contrast();
    Processor* CreateProcessor() override;
};
