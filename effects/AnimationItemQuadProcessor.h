// The running form of a "SimpleQuad": each draw places the rectangle from
// its centre, size and rotation and draws the bound texture over it whole.
#pragma once

#include "effects/AnimationItemProcessor.h"
#include "effects/AnimationQuadDrawing.h"
#include "gpu/GPUSurface.h"

#include <memory>

class AnimationItemQuadProcessor : public AnimationItemProcessor {
public:
    // surface: made by CreateQuadItemSurface for the same renderer.
    AnimationItemQuadProcessor(GPU::Renderer* renderer, Animation* animation, AnimationItem* item,
                               std::unique_ptr<GPU::GPUSurface> surface);

    void SetTexture(GPU::Texture* texture) override;
    // The corners turn about the target's centre, not about the quad's:
    // about x, then y, then z.
    void Draw() override;

    std::unique_ptr<GPU::GPUSurface> surface;

private:
    QuadItemCommon m_common;
    const PropertyValue& m_pos;
    const PropertyValue& m_size;
    const PropertyValue& m_rotation;
};
