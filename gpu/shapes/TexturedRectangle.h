// What the textured rectangles (GPUSurface, GPUGrid) have in common: a
// mapping of their own that takes each stage's colour from its texture and
// its alpha from the vertex colours, and following the renderer's
// back-buffer texel offset. At each draw a change of that offset moves the
// positions by the difference, so that positions written by users survive.
// Code that writes positions which already include the current offset
// marks it applied (`MarkTexelOffsetApplied`), so that it is not added twice.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

namespace GPU {

class Texture;

class TexturedRectangle : public GraphicalObject {
public:
    // size: half-width and half-height. The derived class builds the mesh.
    TexturedRectangle(Renderer* renderer, std::uint8_t textureStageCount, const MeshArraysConfiguration& configuration,
                      const Vector2& size);
    ~TexturedRectangle() override;

    void Draw() override;
    ErrorCode SetTexture(std::uint8_t stage, Texture* texture);
    void SetColor(const Color& color);
    void MarkTexelOffsetApplied(const Vector2& offset) { texelOffset = offset; }

    Vector2 size;
    std::uint8_t textureStageCount;
    MeshArraysConfiguration configuration;
    Vector2 texelOffset;  // the back-buffer texel offset last applied
};

} // namespace GPU
