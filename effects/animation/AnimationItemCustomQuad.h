// "CustomQuad": a textured quadrilateral given by four corners, drawn as one
// strip V1, V2, V3, V4, and the texture coordinate of each corner.
#pragma once

#include "effects/animation/AnimationItem.h"

class AnimationItemCustomQuad : public AnimationItem {
public:
    explicit AnimationItemCustomQuad(std::wstring itemName);

    // Null when its surface cannot be made.
    std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU::Renderer* renderer, Animation* animation) override;
};
