// "Stroboscope": flashes the picture to black, to white or to its negative
// with a square or a smooth pulse. Parameters: "Mode", "Speed", "Hard/soft".
#pragma once

#include "effects/builtin/SteppedProcessor.h"
#include "gpu/shapes/GPUSurface.h"

#include <memory>

// The flash strength for a phase: a cosine pulse of period 1 that starts at
// 1, squared off to 0 or 1 when `hard`.
float StroboscopePulse(float phase, bool hard);

class StroboscopeProcessor : public SteppedProcessor {
public:
    explicit StroboscopeProcessor(GPU::Renderer* renderer) : SteppedProcessor(renderer) {}

    // False when a surface cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    float m_phase = 0;
    std::unique_ptr<GPU::GPUSurface> m_pictureSurface;
    std::unique_ptr<GPU::GPUSurface> m_flashSurface;
    std::unique_ptr<GPU::GPUSurface> m_blackSurface;
};

class Stroboscope : public BuiltInEffect {
public:
    Stroboscope() : BuiltInEffect(L"Stroboscope", {{L"Mode", 0.0f}, {L"Speed", 0.4f}, {L"Hard/soft", 1.0f}}) {}
    Processor* CreateProcessor() override;
};
