// The base of every part of a key-framed animation: the description read from
// a shader-effect file (the animation, its items and cues) and the item
// processors that run it. A component whose reading or building went wrong
// carries `failed`; whoever holds it treats it like a missing one.
#pragma once

#include "core/SimpleList.h"

namespace GPU {
class Renderer;
}

class AnimationComponent {
public:
    AnimationComponent() = default;
    AnimationComponent(const AnimationComponent&) = delete;
    AnimationComponent& operator=(const AnimationComponent&) = delete;
    virtual ~AnimationComponent() = default;

    virtual bool CreateGPUResources(GPU::Renderer*) { return true; }
    virtual void ReleaseGPUResources() {}

    bool failed = false;
};

// The first item of an unlocked list that satisfies match, or null. The
// iterator lives on the stack, so the searches that run every frame
// allocate nothing.
template <class T, class Match> T* FindFirstIn(T_SimpleList<T>& list, Match match)
{
    for (T_SimpleListIterator<T> it(&list, false); !it.IsDone(); it.Next())
        if (match(*it.Current()))
            return it.Current();
    return nullptr;
}
