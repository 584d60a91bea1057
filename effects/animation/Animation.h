// The animation family: key-framed animations, their items, cues and property
// values and the processors that draw them. It uses the top of effects/ only.

// A key-framed animation as read from the `Animation` element of an animation
// shape: named items whose properties change along a sequence of cues. One
// animation is shared, read-only, by every running copy of its effect; it
// owns its items and cues.
#pragma once

#include "effects/animation/AnimationComponent.h"
#include "effects/animation/AnimationCue.h"
#include "effects/animation/AnimationItem.h"

#include <cstdint>
#include <memory>

class XmlElement;

// Where a position on the time line falls: the cue being left, the cue being
// approached and how far along (0 at from, 1 at to). Both cues are null for
// an animation without cues.
struct CueSpan {
    AnimationCue* from = nullptr;
    AnimationCue* to = nullptr;
    float factor = 1.0f;
};

class Animation : public AnimationComponent {
public:
    enum LoopMode : std::int32_t {
        LoopOnce = 0,
        LoopRepeat = 1,
        LoopPingPong = 2,  // stepped exactly like LoopRepeat
    };

    ~Animation() override = default;

    // The sum of every cue's length.
    double GetLength();
    // The cues around a position; allocates nothing. Past the last cue a
    // looping animation moves from the last cue back towards the first,
    // one played once holds the last cue.
    CueSpan SearchCues(double position);

    std::int32_t loopMode = LoopRepeat;
    bool usePrivateRenderTarget = false;  // kept as read; nothing draws by it
    T_SimpleList<AnimationItem> items{true};  // in file order
    T_SimpleList<AnimationCue> cues{true};  // in file order
};

// Reads an `Animation` element with its items and cues. Any failure, of the
// element or of one item or cue, is logged and gives null.
std::unique_ptr<Animation> ReadAnimation(const XmlElement* element);
