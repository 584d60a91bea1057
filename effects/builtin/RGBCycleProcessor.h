// "RGB Cycle": tints the picture with a colour that drifts through smooth
// cycles or steps through fixed palettes. Parameters: "Speed", "Pattern"
// (from the smooth colour at 0, through the eight-colour palette at 0.5, to
// red, green and blue at 1).
#pragma once

#include "effects/builtin/SteppedProcessor.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/GPUValues.h"

#include <memory>

// The tint at a phase (radians) and pattern, each component in 0..1; the
// alpha is 1.
GPU::Color RGBCycleTint(float phase, float pattern);

class RGBCycleProcessor : public SteppedProcessor {
public:
    explicit RGBCycleProcessor(GPU::Renderer* renderer) : SteppedProcessor(renderer) {}

    // False when the surface cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    float m_phase = 0;
    std::unique_ptr<GPU::GPUSurface> m_tintSurface;
};

class RGBCycle : public BuiltInEffect {
public:
    RGBCycle() : BuiltInEffect(L"RGB Cycle", {{L"Speed", 0.5f}, {L"Pattern", 0.0f}}) {}
    Processor* CreateProcessor() override;
};
