/*
 * Builds an animation from its XML element and finds the cues around a time position. Reading goes
 * from the attributes to the items and then the cues, and the first failure drops the whole
 * animation with whatever was already appended. SearchCues lays the cues end to end from 0, each
 * lasting its own length, and GetLength gives the end of that line.
 */
#include "effects/animation/Animation.h"

#include "core/Trace.h"
#include "core/xml/XmlNode.h"

#include <cwchar>
#include <exception>

namespace {

bool ReadLoopMode(const wchar_t* text, std::int32_t& mode)
{
    if (std::wcscmp(text, L"once") == 0)
        mode = Animation::LoopOnce;
    else if (std::wcscmp(text, L"loop") == 0)
        mode = Animation::LoopRepeat;
    else if (std::wcscmp(text, L"pingpong") == 0)
        mode = Animation::LoopPingPong;
    else
        return false;
    return true;
}

// How far position lies between start and end: 1.5 between 1 and 2 gives 0.5. A span of no length
// counts as completed, which also avoids dividing by zero.
float Factor(double position, double start, double end)
{
    return end == start ? 1.0f : static_cast<float>((position - start) / (end - start));
}

bool ReadItems(const XmlElement* itemsElement, Animation& animation)
{
    for (const XmlElement* e = itemsElement->FirstChildElement(L"Item"); e; e = e->NextSiblingElement(L"Item")) {
        std::unique_ptr<AnimationItem> item = ReadAnimationItem(e);
        if (!item || item->failed)
            return false;
        animation.items.Append(item.release());
    }
    return true;
}

// Each cue is appended only once it has been read whole. An exception from reading one is turned
// into an ordinary failure here, so it does not reach the caller of ReadAnimation.
bool ReadCues(const XmlElement* sequence, Animation& animation)
{
    for (const XmlElement* e = sequence->FirstChildElement(L"Cue"); e; e = e->NextSiblingElement(L"Cue")) {
        std::unique_ptr<AnimationCue> cue;
        try {
            cue = ReadAnimationCue(e, animation.items);
        } catch (const std::exception&) {
            TraceLog(L"Exception trapped parsing Animation cue");
            return false;
        }
        if (!cue || cue->failed)
            return false;
        animation.cues.Append(cue.release());
    }
    return true;
}

} // namespace

double Animation::GetLength()
{
    double total = 0.0;
    for (T_SimpleListIterator<AnimationCue> it(&cues, false); !it.IsDone(); it.Next())
        total += it.Current()->length;
    return total;
}

// With cue lengths 1, 2 and 1, position 2 falls between the second cue (start 1) and the third
// (end 3), factor 0.5. Both ends of a span belong to it, so position 1 gives the first span with
// factor 1, not the second with 0.
CueSpan Animation::SearchCues(double position)
{
    T_SimpleListIterator<AnimationCue> it(&cues, false);
    if (it.IsDone())
        return {};
    AnimationCue* first = it.Current();
    AnimationCue* from = first;
    double start = 0.0;
    double end = 0.0;
    for (it.Next(); !it.IsDone(); it.Next()) {
        AnimationCue* to = it.Current();
        end = start + from->length;
        if (start <= position && position <= end)
            return {from, to, Factor(position, start, end)};
        from = to;
        start = end;
    }
    // The last cue's length is the way back to the first: in the example above, position 3.5 gives
    // factor 0.5. The position is not checked here, so the factor stays within 0 to 1 only for
    // positions from 0 to GetLength.
    if (loopMode != LoopOnce)
        return {from, first, Factor(position, start, start + from->length)};
    return {from, from, 1.0f};
}

std::unique_ptr<Animation> ReadAnimation(const XmlElement* element)
{
    auto animation = std::make_unique<Animation>();
    if (const wchar_t* text = element->Attribute(L"LoopMode")) {
        if (!ReadLoopMode(text, animation->loopMode)) {
            TraceLog(L"Animation loop mode syntaxt error");
            return nullptr;
        }
    }
    if (const wchar_t* text = element->Attribute(L"UsePrivateRT")) {
        if (!ReadBoolText(text, animation->usePrivateRenderTarget)) {
            TraceLog(L"Animation UsePrivateRT syntaxt error");
            return nullptr;
        }
    }
    // The items have to be read before the sequence, because each cue's recording is checked
    // against the items declared so far.
    const XmlElement* items = element->FirstChildElement(L"Items");
    if (!items) {
        TraceLog(L"Error: Animation has no Items node");
        return nullptr;
    }
    if (!ReadItems(items, *animation))
        return nullptr;
    const XmlElement* sequence = element->FirstChildElement(L"Sequence");
    if (!sequence) {
        TraceLog(L"Error: Animation has no Sequence node");
        return nullptr;
    }
    if (!ReadCues(sequence, *animation))
        return nullptr;
    return animation;
}
