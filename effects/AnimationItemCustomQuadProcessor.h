// The running form of a "CustomQuad": each draw places the four corners,
// moved by the translation, with a texture coordinate each. Its Rotation is
// kept and animated but not applied.
#pragma once

#include "effects/AnimationItemProcessor.h"
#include "effects/AnimationQuadDrawing.h"
#include "gpu/GPUSurface.h"

#include <memory>

class AnimationItemCustomQuadProcessor : public AnimationItemProcessor {
public:
    // surface: made by CreateQuadItemSurface for the same renderer.
    AnimationItemCustomQuadProcessor(GPU::Renderer* renderer, Animation* animation, AnimationItem* item,
                                     std::unique_ptr<GPU::GPUSurface> surface);

    void SetTexture(GPU::Texture* texture) override;
    void Draw() override;

    std::unique_ptr<GPU::GPUSurface> surface;

private:
    QuadItemCommon m_common;
    const PropertyValue* m_corners[4];
    const PropertyValue* m_coordinates[4];
    const PropertyValue& m_translation;
};
