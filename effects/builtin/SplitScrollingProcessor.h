// "Split Scrolling": three bands of small copies of the input scrolling at
// different speeds and in different directions. Parameters: "Speed" (still
// at 0.5) and "Mode" (three layouts, in rows below 0.5 and in columns from
// 0.5 on).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/builtin/SteppedProcessor.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"

#include <array>
#include <memory>
#include <vector>

class SplitScrollingProcessor : public SteppedProcessor {
public:
    static constexpr int kRows = 5, kTilesPerRow = 10;

    explicit SplitScrollingProcessor(GPU::Renderer* renderer) : SteppedProcessor(renderer) {}

    // False when the mapping or a tile cannot be made. The bands start
    // unscrolled.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::Mapping> m_mapping;
    std::vector<std::unique_ptr<GPU::Quad>> m_tiles;  // tile k of row i at 10 i + k
    std::array<float, 3> m_offsets{};
};

class SplitScrolling : public BuiltInEffect {
public:
    SplitScrolling() : BuiltInEffect(L"Split Scrolling", {{L"Speed", 0.25f}, {L"Mode", 0.0f}}) {}
    Processor* CreateProcessor() override;
};
