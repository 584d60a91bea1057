// "SimpleQuad": a textured rectangle given by its centre, size and rotation
// in the target's normalised coordinates (x and y from -1 to 1, y up).
#pragma once

#include "effects/animation/AnimationItem.h"

class AnimationItemQuad : public AnimationItem {
public:
    explicit AnimationItemQuad(std::wstring itemName);

    // Null when its surface cannot be made.
    std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU::Renderer* renderer, Animation* animation) override;
};
