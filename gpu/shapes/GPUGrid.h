// The rectangle of GPUSurface subdivided into a grid of columns x rows
// cells: one indexed triangle strip that joins its row bands with
// degenerate triangles.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/TexturedRectangle.h"

namespace GPU {

class GPUGrid : public TexturedRectangle {
public:
    // grid: columns and rows; size: half-width and half-height.
    GPUGrid(Renderer* renderer, std::uint8_t textureStageCount, const MeshArraysConfiguration& configuration,
            const IntSize& grid, const Vector2& size);

    IntSize grid;

private:
    void Build();
};

} // namespace GPU
