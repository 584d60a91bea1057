// "Kaleido": one triangular piece of the input in every sector of a circle,
// mirrored from sector to sector and turning over time. Parameters: "Speed"
// (of the turn) and "Divisions" (4 to 36 sectors).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/builtin/SteppedProcessor.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"

#include <memory>
#include <vector>

class KaleidoProcessor : public SteppedProcessor {
public:
    static constexpr std::size_t kQuadCount = 400;

    explicit KaleidoProcessor(GPU::Renderer* renderer) : SteppedProcessor(renderer) {}

    // False when the mapping or a quad cannot be made. The turn goes on from
    // where the last run left it.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::Mapping> m_mapping;
    std::vector<std::unique_ptr<GPU::Quad>> m_quads;
    float m_angle = 0;  // radians
};

class Kaleido : public BuiltInEffect {
public:
    Kaleido() : BuiltInEffect(L"Kaleido", {{L"Speed", 0.5f}, {L"Divisions", 0.2f}}) {}
    Processor* CreateProcessor() override;
};
