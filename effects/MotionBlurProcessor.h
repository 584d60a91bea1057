// "Motion Blur": a running blend of the past frames in an accumulator,
// shown with an optional burn that adds the accumulator and a quarter of the
// live picture once more. Parameters: "Blur level" (how little of each new
// frame enters) and "Burn".
#pragma once

#include "effects/BuiltInEffect.h"
#include "effects/Processor.h"
#include "gpu/GPUSurface.h"
#include "gpu/RenderTarget2D.h"

#include <memory>

class MotionBlurProcessor : public Processor {
public:
    explicit MotionBlurProcessor(GPU::Renderer* renderer) : Processor(renderer) {}

    // False when the accumulator or a surface cannot be made. The next frame
    // fills the accumulator with its input.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    void SetTime(const double& time) override { m_time = time; }
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    void EndFrame() override {}

private:
    double m_time = 0;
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
