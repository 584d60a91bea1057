// One running animation: the graphical object that a pass with an animation
// shape draws. It holds a processor per item of the shared animation; each
// frame the pass binds its texture, the shape sets the position on the time
// line and the object draws every item in item order into the pass's target.
//
// Contract: created, stepped and drawn on the render thread, inside the
// pass's scene. The animation is the shared description, not owned; it must
// outlive the object.
#pragma once

#include "effects/animation/AnimationItemProcessor.h"
#include "gpu/shapes/GraphicalObject.h"

class Animation;
class AnimationCue;

namespace GPU {
class Texture;
}

class AnimationObject : public GPU::GraphicalObject {
public:
    AnimationObject(GPU::Renderer* renderer, Animation* animation);
    ~AnimationObject() override = default;

    // One processor per item, in item order; false at the first item whose
    // processor cannot be made.
    bool CreateItemProcessors();
    void SetTexture(GPU::Texture* texture);
    // Wraps x into the time line and lets every processor take its values
    // there. A time line without length has no positions: nothing moves and
    // the items keep their defaults.
    void SetPosition(double x);
    // Clears the target to opaque black while the cue being approached asks
    // for it, then draws the items, later ones over earlier ones.
    void Draw() override;

    Animation* animation;
    T_SimpleList<AnimationItemProcessor> itemProcessors{true};
    AnimationCue* fromCue = nullptr;
    AnimationCue* toCue = nullptr;
    double position = 0.0;  // inside [0, length) once set
};
