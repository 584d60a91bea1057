// A key of an animation's time line: how long it lasts until the next cue,
// how the values move towards it, and the property values it records.
// Records are sparse: a cue writes only the properties that change there.
#pragma once

#include "effects/animation/AnimationComponent.h"
#include "effects/animation/PropertyValue.h"

#include <cstdint>
#include <memory>
#include <string>

class AnimationItem;
class XmlElement;

// One assignment written in a cue: item.property = value.
struct PropertyValueRecord {
    PropertyValueRecord(std::wstring item, std::wstring property, PropertyValue recorded)
        : itemName(std::move(item)), propertyName(std::move(property)), value(std::move(recorded))
    {
    }

    std::wstring itemName;
    std::wstring propertyName;
    PropertyValue value;  // of the property's declared type
};

class AnimationCue : public AnimationComponent {
public:
    ~AnimationCue() override = default;

    // The value of the first record for that item and property, or null.
    // Allocates nothing: it runs every frame.
    const PropertyValue* FindRecord(const std::wstring& itemName, const std::wstring& propertyName);

    double length = 1.0;  // time-line units from this cue to the next
    std::int32_t beatLength = 1;  // kept as read; nothing steps by it
    bool interpolate = false;  // values blend towards this cue instead of jumping to it
    bool clear = false;  // the target is cleared while this cue is approached
    T_SimpleList<PropertyValueRecord> records{true};  // in the order written
};

// Reads a `Cue` element; its recording may only address the given items.
// Logs why and gives null when it cannot.
std::unique_ptr<AnimationCue> ReadAnimationCue(const XmlElement* element, T_SimpleList<AnimationItem>& items);

// The record of item.propertyName = valueText, the value read strictly by the
// property's declared type; logs why and gives null when it cannot.
std::unique_ptr<PropertyValueRecord> ReadPropertyValueRecord(AnimationItem* item, const std::wstring& propertyName,
                                                             const std::wstring& valueText);
