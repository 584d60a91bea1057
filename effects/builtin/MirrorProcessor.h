// "Mirror": the input four times about a movable point, as between two
// perpendicular mirrors. Parameters: "X" (from the left) and "Y" (from the
// top) of the point.
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"

#include <memory>
#include <vector>

class MirrorProcessor : public BuiltInProcessor {
public:
    explicit MirrorProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when the mapping or a quad cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::Mapping> m_mapping;
    std::vector<std::unique_ptr<GPU::Quad>> m_quads;  // lower left, lower right, upper left, upper right
};

class Mirror : public BuiltInEffect {
public:
    Mirror() : BuiltInEffect(L"Mirror", {{L"X", 0.5f}, {L"Y", 0.5f}}) {}
    Processor* CreateProcessor() override;
};
