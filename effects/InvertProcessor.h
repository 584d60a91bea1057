// "Invert": the picture's negative, opaque. No parameters.
#pragma once

#include "effects/BuiltInEffect.h"
#include "gpu/GPUSurface.h"

#include <memory>

// Runs the effect with three surfaces that the processor alone owns, so they are released with it
// at the latest. Start has to succeed before Process is called for each frame.
class InvertProcessor : public BuiltInProcessor {
public:
    explicit InvertProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when a surface cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_copySurface;
    std::unique_ptr<GPU::GPUSurface> m_whiteSurface;
    std::unique_ptr<GPU::GPUSurface> m_blackSurface;
};

// Describes the effect with an empty parameter list; the GPU objects belong to the processors it
// creates, not to the effect itself.
class Invert : public BuiltInEffect {
public:
    Invert() : BuiltInEffect(L"Invert", {}) {}
    Processor* CreateProcessor() override;
};
