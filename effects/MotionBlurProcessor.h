// "Motion Blur": a running blend of the past frames in an accumulator,
// shown with an optional burn that adds the accumulator and a quarter of the
// live picture once more. Parameters: "Blur level" (how little of each new
// frame enters) and "Burn".
#pragma once

#include "effects/BuiltInEffect.h"
#include "gpu/GPUSurface.h"
#include "gpu/RenderTarget2D.h"

#include <memory>

class MotionBlurProcessor : public BuiltInProcessor {
public:
    explicit MotionBlurProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when the accumulator or a surface cannot be made. The next frame
    // fills the accumulator with its input.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_mixSurface;
    std::unique_ptr<GPU::GPUSurface> m_showSurface;
    std::unique_ptr<GPU::GPUSurface> m_liveSurface;
    std::unique_ptr<GPU::GPUSurface> m_burnSurface;
    std::unique_ptr<GPU::RenderTarget2D> m_accumulator;
    bool m_firstFrame = true;
};

class MotionBlur : public BuiltInEffect {
public:
    MotionBlur() : BuiltInEffect(L"Motion Blur", {{L"Blur level", 0.5f}, {L"Burn", 0.0f}}) {}
    Processor* CreateProcessor() override;
};
