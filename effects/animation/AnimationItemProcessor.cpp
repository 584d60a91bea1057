/*
 * Computes the current property values of one animation item from the cues of the shared
 * animation. The constructor copies the item's declarations; Evaluate then finds the pair of cues
 * around a position and, for each property, has ValuesAt work out the values in effect at both
 * before blending or switching between them. The copies take the results, while the item's own
 * declarations stay untouched and serve as defaults.
 */
#include "effects/animation/AnimationItemProcessor.h"

#include "effects/animation/Animation.h"

namespace {

// The values in effect at the span's two cues for one property: the last
// record among the cues up to each, else the declared default. Records are
// sparse, so a value carries on until a later cue records another.
void ValuesAt(Animation& animation, const CueSpan& span, const std::wstring& itemName,
              const std::wstring& propertyName, const PropertyValue& declared, const PropertyValue*& from,
              const PropertyValue*& to)
{
    // With cues A, B and C recording 1, nothing and 5, the span from B to C gives 1 and 5.
    const PropertyValue* current = &declared;
    from = to = nullptr;
    for (T_SimpleListIterator<AnimationCue> it(&animation.cues, false); !it.IsDone(); it.Next()) {
        AnimationCue* cue = it.Current();
        if (const PropertyValue* recorded = cue->FindRecord(itemName, propertyName))
            current = recorded;
        // Tested after the cue's own record is taken, so that record counts at the cue itself. The
        // two tests are independent: both cues may be the same one, or come in either order in the
        // list.
        if (cue == span.from)
            from = current;
        if (cue == span.to)
            to = current;
        if (from && to)
            return;
    }
}

} // namespace

AnimationItemProcessor::AnimationItemProcessor(GPU::Renderer* renderer, Animation* owner, AnimationItem* described)
    : GPU::GraphicalObject(renderer), animation(owner), item(described)
{
    for (T_SimpleListIterator<AnimationItemProperty> it(&item->properties, false); !it.IsDone(); it.Next())
        properties.Append(new AnimationItemProperty(*it.Current()));
}

AnimationItemProperty* AnimationItemProcessor::FindProperty(const std::wstring& propertyName)
{
    return FindFirstIn(properties, [&](const AnimationItemProperty& p) { return p.name == propertyName; });
}

void AnimationItemProcessor::Evaluate(double position)
{
    if (!(animation->GetLength() > 0.0))
        return;
    const CueSpan span = animation->SearchCues(position);
    T_SimpleListIterator<AnimationItemProperty> declared(&item->properties, false);
    // Both lists are walked in step, so adding, removing or reordering entries in one alone would
    // pair properties with the wrong defaults.
    for (T_SimpleListIterator<AnimationItemProperty> it(&properties, false); !it.IsDone() && !declared.IsDone();
         it.Next(), declared.Next()) {
        AnimationItemProperty& property = *it.Current();
        const PropertyValue* from = nullptr;
        const PropertyValue* to = nullptr;
        ValuesAt(*animation, span, item->name, property.name, declared.Current()->value, from, to);
        // The cue being approached decides. From 1 to 5 at factor 0.5, interpolation gives 3;
        // without it the value is already 5, and 1 only at factor 0 exactly.
        if (span.to->interpolate)
            property.value.SetInterpolated(*from, *to, span.factor);
        else
            property.value = span.factor == 0.0f ? *from : *to;
    }
}
