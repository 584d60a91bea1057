// The rectangle of GPUSurface subdivided into a grid of columns x rows
// cells: one indexed triangle strip that joins its row bands with
// degenerate triangles. It follows the renderer's back-buffer texel offset
// as GPUSurface does.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/GraphicalObject.h"
#include "gpu/Mesh.h"

namespace GPU {

class Texture;

class GPUGrid : public GraphicalObject {
public:
    // grid: columns and rows; size: half-width and half-height.
    GPUGrid(Renderer* renderer, std::uint8_t textureStageCount, const MeshArraysConfiguration& configuration,
            const IntSize& grid, const Vector2& size);
    ~GPUGrid() override;

    void Draw() override;
    ErrorCode SetTexture(std::uint8_t stage, Texture* texture);
    void SetColor(const Color& color);
    void MarkTexelOffsetApplied(const Vector2& offset) { texelOffset = offset; }

    Vector2 size;
    IntSize grid;
    std::uint8_t textureStageCount;
    MeshArraysConfiguration configuration;
    Vector2 texelOffset;  // the back-buffer texel offset last applied

private:
    void Build();
};

} // namespace GPU
