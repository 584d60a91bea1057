// The typed values of animation item properties: a declared default, a value
// recorded in a cue, or a processor's current value. Texts are read with the
// C library's formatted scan in the C locale, whatever the process locale.
#pragma once

#include "core/ValueTypes.h"

#include <cstdint>
#include <optional>
#include <string>

enum PropertyType : std::int32_t {
    PropertyFloat = 0,    // "%f"
    PropertyVector2 = 1,  // "%f,%f"
    PropertyVector3 = 2,  // "%f,%f,%f"
    PropertyVector4 = 3,  // "%f,%f,%f,%f" (colours: red, green, blue, alpha)
    PropertyBool = 4,     // "true" or "false"
    PropertyText = 5,     // taken unchanged
};

// A slot for every type; only the slot of `type` means anything. A new value
// is a float with every slot zero or empty.
struct PropertyValue {
    PropertyValue() = default;
    // For declared defaults, which are well-formed: the fields that convert
    // are taken and the others stay zero; a bool is true only for "true".
    PropertyValue(PropertyType valueType, const wchar_t* text);

    // The value of this type between this one (factor 0) and to (factor 1):
    // numbers and vector components blend linearly in 32-bit floats, bools
    // and texts are to's whatever the factor.
    PropertyValue Interpolate(const PropertyValue& to, float factor) const;
    // The same, written into this value: no allocation for numbers, vectors
    // and bools, and none for a text that fits the text already held.
    void SetInterpolated(const PropertyValue& from, const PropertyValue& to, float factor);

    PropertyType type = PropertyFloat;
    float number = 0.0f;
    Vector2 vector2;
    Vector3 vector3;
    Vector4 vector4;
    bool flag = false;
    std::wstring text;
};

// The strict reading used for cue recordings: every field of the type must
// convert (text after the last field is ignored), a bool is exactly "true" or
// "false", a text is the whole text. Nothing for anything else.
std::optional<PropertyValue> ParsePropertyValue(PropertyType type, const wchar_t* text);

// Exactly "true" or "false" into flag; false, with flag unchanged, for
// anything else. Every yes-or-no attribute of an animation reads this way.
bool ReadBoolText(const wchar_t* text, bool& flag);
