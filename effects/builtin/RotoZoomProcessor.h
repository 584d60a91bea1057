// "RotoZoom": a turning grid of tiles that zooms endlessly; a second grid,
// half a zoom period apart, fades in over the first to hide the moment the
// first one jumps back to its smallest size. Parameters: "Rotation Speed"
// and "Zoom Speed" (still at 0.5).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/builtin/SteppedProcessor.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"

#include <memory>
#include <vector>

class RotoZoomProcessor : public SteppedProcessor {
public:
    static constexpr int kMaxTiles = 20;

    explicit RotoZoomProcessor(GPU::Renderer* renderer) : SteppedProcessor(renderer) {}

    // False when the mapping or a tile cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    void DrawGrid(std::vector<std::unique_ptr<GPU::Quad>>& tiles, float phase, Vector2 offset, float alpha);

    std::unique_ptr<GPU::Mapping> m_mapping;
    std::vector<std::unique_ptr<GPU::Quad>> m_first;  // tile (i, j) at 20 j + i
    std::vector<std::unique_ptr<GPU::Quad>> m_second;
    float m_angle = 0;  // radians
    float m_phase = 0;
};

class RotoZoom : public BuiltInEffect {
public:
    RotoZoom() : BuiltInEffect(L"RotoZoom", {{L"Rotation Speed", 0.5f}, {L"Zoom Speed", 0.8f}}) {}
    Processor* CreateProcessor() override;
};
