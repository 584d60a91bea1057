// The running form of a "SimpleQuad": each draw places the rectangle from
// its centre, size and rotation and draws the bound texture over it whole.
#pragma once

#include "effects/animation/AnimationQuadItemProcessor.h"

class AnimationItemQuadProcessor : public AnimationQuadItemProcessor {
public:
    AnimationItemQuadProcessor(GPU::Renderer* renderer, Animation* animation, AnimationItem* item,
                               std::unique_ptr<GPU::GPUSurface> surface);

    // The corners turn about the target's centre, not about the quad's:
    // about x, then y, then z.
    void Draw() override;

private:
    const PropertyValue& m_pos;
    const PropertyValue& m_size;
    const PropertyValue& m_rotation;
};
