/*
 * Runs all items of one animation together. CreateItemProcessors fills the list once, SetPosition
 * then wraps the time and evaluates every processor, and Draw draws them with the values left by
 * the last SetPosition.
 */
#include "effects/animation/AnimationObject.h"

#include "effects/animation/Animation.h"
#include "gpu/Renderer.h"

#include <cmath>

AnimationObject::AnimationObject(GPU::Renderer* owner, Animation* shared)
    : GPU::GraphicalObject(owner), animation(shared)
{
}

bool AnimationObject::CreateItemProcessors()
{
    for (T_SimpleListIterator<AnimationItem> it(&animation->items, false); !it.IsDone(); it.Next()) {
        std::unique_ptr<AnimationItemProcessor> processor = it.Current()->CreateProcessor(renderer, animation);
        // Processors made before the failure stay in the list, so false means an incomplete
        // object.
        if (!processor)
            return false;
        itemProcessors.Append(processor.release());
    }
    return true;
}

void AnimationObject::SetTexture(GPU::Texture* texture)
{
    for (T_SimpleListIterator<AnimationItemProcessor> it(&itemProcessors, false); !it.IsDone(); it.Next())
        it.Current()->SetTexture(texture);
}

void AnimationObject::SetPosition(double x)
{
    const double length = animation->GetLength();
    // Also refuses a NaN length; fmod by 0 would give NaN positions.
    if (!(length > 0.0))
        return;
    // fmod keeps the sign of x: with length 2, -5 becomes -1, and the loop below lifts it to 1.
    x = std::fmod(x, length);
    while (x < 0.0)
        x += length;
    position = x;
    const CueSpan span = animation->SearchCues(x);
    fromCue = span.from;
    toCue = span.to;
    for (T_SimpleListIterator<AnimationItemProcessor> it(&itemProcessors, false); !it.IsDone(); it.Next())
        it.Current()->Evaluate(x);
}

void AnimationObject::Draw()
{
    // toCue is null until SetPosition has run on an animation with a length, so nothing is cleared
    // before that.
    if (toCue && toCue->clear)
        renderer->ClearColor(GPU::Color(0, 0, 0, 1));
    for (T_SimpleListIterator<AnimationItemProcessor> it(&itemProcessors, false); !it.IsDone(); it.Next())
        it.Current()->Draw();
}
