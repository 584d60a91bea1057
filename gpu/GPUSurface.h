// A textured rectangle of four vertices (a triangle strip) on which
// effects, transitions, the blenders and the displayer draw a texture into
// a render target or the back buffer. Of size (1, 1) it covers the whole
// target under the identity matrices that a scene starts with.
//
// The surface follows the renderer's back-buffer texel offset: at each draw
// a change of that offset moves its positions by the difference, so that
// positions written by its users survive. Code that writes positions which
// already include the current offset marks it applied
// (`MarkTexelOffsetApplied`), so that it is not added twice.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/GraphicalObject.h"
#include "gpu/Mesh.h"

namespace GPU {

class Texture;

class GPUSurface : public GraphicalObject {
public:
    // size: half-width and half-height. The surface's own mapping takes
    // each stage's colour from its texture and its alpha from the vertex
    // colours.
    GPUSurface(Renderer* renderer, std::uint8_t textureStageCount, const MeshArraysConfiguration& configuration,
               const Vector2& size);
    ~GPUSurface() override;

    void Draw() override;
    ErrorCode SetTexture(std::uint8_t stage, Texture* texture);
    void SetColor(const Color& color);
    void MarkTexelOffsetApplied(const Vector2& offset) { texelOffset = offset; }

    Vector2 size;
    std::uint8_t textureStageCount;
    MeshArraysConfiguration configuration;
    Vector2 texelOffset;  // the back-buffer texel offset last applied

private:
    void Build();
};

} // namespace GPU
