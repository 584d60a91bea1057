// "Invert": the picture's negative, opaque. No parameters. From GPU level 2
// on one pixel shader draws it; below, or when that shader does not compile,
// three fixed-function passes do: a copy, white minus it, and an added black
// that lifts the alpha to 1. Both give the same bytes. From level 2 it is
// also a pointwise stage, which an element may draw later with others.
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/ProcessorTools.h"
#include "gpu/shapes/GPUSurface.h"

#include <memory>

class InvertProcessor : public BuiltInProcessor {
public:
    explicit InvertProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when a surface cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    PointwiseOffer OfferPointwise(GPU::Renderer* renderer, int parameterCount, const float* parameters,
                                  GPU::Picture* inputs, GPU::PointwiseStage& stage) override;

    // The negative, opaque, as the shader draws it.
    static const GPU::PointwiseFunction kFunction;

private:
    std::unique_ptr<GPU::GPUSurface> m_copySurface;
    std::unique_ptr<GPU::GPUSurface> m_whiteSurface;
    std::unique_ptr<GPU::GPUSurface> m_blackSurface;
    PixelShaderPass m_shaderPass;
};

class Invert : public BuiltInEffect {
public:
    Invert() : BuiltInEffect(L"Invert", {}) {}
    Processor* CreateProcessor() override;
};
