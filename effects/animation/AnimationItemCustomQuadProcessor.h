// The running form of a "CustomQuad": each draw places the four corners,
// moved by the translation, with a texture coordinate each. Its Rotation is
// kept and animated but not applied.
#pragma once

#include "effects/animation/AnimationQuadItemProcessor.h"

class AnimationItemCustomQuadProcessor : public AnimationQuadItemProcessor {
public:
    AnimationItemCustomQuadProcessor(GPU::Renderer* renderer, Animation* animation, AnimationItem* item,
                                     std::unique_ptr<GPU::GPUSurface> surface);

    void Draw() override;

private:
    const PropertyValue* m_corners[4];
    const PropertyValue* m_coordinates[4];
    const PropertyValue& m_translation;
};
