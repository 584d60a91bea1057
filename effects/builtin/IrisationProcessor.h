// "Irisation": the red, green and blue channels drawn apart, red and blue
// shifted in opposite directions. Parameters: "Offset" (how far) and
// "Rotation" (which way, a turn from 0 to 1).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "gpu/shapes/GPUSurface.h"

#include <memory>

class IrisationProcessor : public BuiltInProcessor {
public:
    explicit IrisationProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when a surface cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_red;
    std::unique_ptr<GPU::GPUSurface> m_green;
    std::unique_ptr<GPU::GPUSurface> m_blue;
};

class Irisation : public BuiltInEffect {
public:
    Irisation() : BuiltInEffect(L"Irisation", {{L"Offset", 0.2f}, {L"Rotation", 0.0f}}) {}
    Processor* CreateProcessor() override;
};
