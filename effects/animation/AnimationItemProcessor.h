// The running form of one animation item for one running copy of an effect:
// a graphical object holding the current value of every property the item
// declares. Each frame `Evaluate` gives the values for a position on the
// time line, then `Draw` draws with them; the item kind supplies the drawing.
//
// Contract: created, evaluated and drawn on the render thread. The
// animation and the item are the shared description, not owned, and must
// outlive the processor.
#pragma once

#include "effects/animation/AnimationComponent.h"
#include "effects/animation/AnimationItem.h"
#include "gpu/shapes/GraphicalObject.h"

#include <string>

class Animation;

namespace GPU {
class Texture;
}

class AnimationItemProcessor : public AnimationComponent, public GPU::GraphicalObject {
public:
    // Copies every declaration of the item, with its default, in order.
    AnimationItemProcessor(GPU::Renderer* renderer, Animation* animation, AnimationItem* item);
    ~AnimationItemProcessor() override = default;

    virtual void SetTexture(GPU::Texture* texture) = 0;
    void Draw() override = 0;

    // The current value of the property of that exact name, or null.
    AnimationItemProperty* FindProperty(const std::wstring& propertyName);

    // Sets every current value for a position in [0, length) of the time
    // line, from the cues alone: nothing is carried over from the previous
    // call. Values are written in place, so numbers, vectors and bools
    // allocate nothing. An animation without length has no positions; its
    // values stay at their defaults.
    void Evaluate(double position);

    Animation* animation;
    AnimationItem* item;
    // Same order as the item's declarations, which Evaluate relies on to
    // find each default without a search.
    T_SimpleList<AnimationItemProperty> properties{true};
};
