// "Twirl Feedback": the last output fed back through a slightly enlarged
// and turned grid, so the picture spirals into the centre; at high blur
// levels a second, differently warped copy burns the trails in. Where the
// caller allows it, the accumulator itself is handed on as the picture.
// Parameters: "Blur level" and "Rotation" (still at 0.5).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "gpu/shapes/GPUGrid.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/targets/RenderTarget2D.h"

#include <memory>

class TwirlFeedbackProcessor : public BuiltInProcessor {
public:
    explicit TwirlFeedbackProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when an accumulator, a surface or a grid cannot be made. The
    // next frame starts the feedback from its input.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    void SetTime(const double& time) override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    // With hand-on allowed, the accumulator just drawn (no copy is drawn).
    GPU::Texture2D* Result(GPU::Texture2D* output) override;

private:
    double m_smoothedStep = 0.04;
    std::unique_ptr<GPU::GPUSurface> m_fadeSurface;
    std::unique_ptr<GPU::GPUSurface> m_copySurface;
    std::unique_ptr<GPU::GPUGrid> m_firstGrid;
    std::unique_ptr<GPU::GPUGrid> m_secondGrid;
    // Drawn into from the back one, then swapped: no pass samples its target.
    std::unique_ptr<GPU::RenderTarget2D> m_front;
    std::unique_ptr<GPU::RenderTarget2D> m_back;
    bool m_firstFrame = true;
};

class TwirlFeedback : public BuiltInEffect {
public:
    TwirlFeedback() : BuiltInEffect(L"Twirl Feedback", {{L"Blur level", 0.7f}, {L"Rotation", 0.8f}}) {}
    Processor* CreateProcessor() override;
};
