// "Tiling": the input as a centred grid of square tiles whose number grows
// with "Level" (its only parameter), up to 20 by 20.
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"

#include <memory>
#include <vector>

class TilingProcessor : public BuiltInProcessor {
public:
    static constexpr int kMaxTiles = 20;

    explicit TilingProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when the mapping or a tile cannot be made.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::Mapping> m_mapping;
    std::vector<std::unique_ptr<GPU::Quad>> m_tiles;  // tile (i, j) at 20 j + i
};

class Tiling : public BuiltInEffect {
public:
    Tiling() : BuiltInEffect(L"Tiling", {{L"Level", 0.5f}}) {}
    Processor* CreateProcessor() override;
};
