// A textured rectangle of four vertices (a triangle strip) on which
// effects, transitions, the blenders and the displayer draw a texture into
// a render target or the back buffer. Of size (1, 1) it covers the whole
// target under the identity matrices that a scene starts with. The texel
// offset and the mapping are TexturedRectangle's.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/TexturedRectangle.h"

namespace GPU {

class GPUSurface : public TexturedRectangle {
public:
    // size: half-width and half-height.
    GPUSurface(Renderer* renderer, std::uint8_t textureStageCount, const MeshArraysConfiguration& configuration,
               const Vector2& size);

private:
    void Build();
};

} // namespace GPU
