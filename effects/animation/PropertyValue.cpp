/*
 * Reads typed property values from text and blends between two of them. There are two ways in: the
 * constructor is lenient and keeps whatever converts, while ParsePropertyValue refuses anything
 * incomplete. Both use ScanNumbers for the numeric types, which picks the slot to fill from the
 * value's own type. SetInterpolated does the blending for running animations and Interpolate wraps
 * it to return a new value.
 */
#include "effects/animation/PropertyValue.h"

#include "core/text/CLocale.h"

#include <cwchar>

namespace {

// How many fields each numeric type reads.
int FieldCount(PropertyType type)
{
    switch (type) {
    case PropertyFloat:
        return 1;
    case PropertyVector2:
        return 2;
    case PropertyVector3:
        return 3;
    case PropertyVector4:
        return 4;
    default:
        return 0;
    }
}

// Scans the numeric slots of value from text; the number of fields converted.
int ScanNumbers(PropertyValue& value, const wchar_t* text)
{
    // Lasts for the whole scan. Under a locale with a decimal comma, "1.5,2" would stop at the
    // point and convert only one field.
    CLocaleScope cLocale;
    int n = 0;
    switch (value.type) {
    case PropertyFloat:
        n = std::swscanf(text, L"%f", &value.number);
        break;
    case PropertyVector2:
        n = std::swscanf(text, L"%f,%f", &value.vector2.x, &value.vector2.y);
        break;
    case PropertyVector3:
        n = std::swscanf(text, L"%f,%f,%f", &value.vector3.x, &value.vector3.y, &value.vector3.z);
        break;
    case PropertyVector4:
        n = std::swscanf(text, L"%f,%f,%f,%f", &value.vector4.x, &value.vector4.y, &value.vector4.z,
                         &value.vector4.w);
        break;
    default:
        break;
    }
    // Can be negative: swscanf returns EOF when the text ends before the first conversion. A
    // caller must compare it with the expected count, not just test for non-zero.
    return n;
}

float Blend(float from, float to, float t)
{
    // Written with two products so that, for finite values, factor 0 gives `from` and factor 1
    // gives `to` exactly. From 2 to 6 at 0.25 is 1.5 + 1.5 = 3.
    return from * (1.0f - t) + to * t;
}

} // namespace

PropertyValue::PropertyValue(PropertyType valueType, const wchar_t* text) : type(valueType)
{
    // The comparison, the string assignment and the scan below all need a real string.
    if (!text)
        text = L"";
    switch (type) {
    case PropertyBool:
        flag = std::wcscmp(text, L"true") == 0;
        break;
    case PropertyText:
        // The parameter hides the member of the same name, hence `this->`.
        this->text = text;
        break;
    default:
        // The count is ignored: "1,2" read as a PropertyVector3 leaves 1, 2, 0.
        ScanNumbers(*this, text);
        break;
    }
}

PropertyValue PropertyValue::Interpolate(const PropertyValue& to, float factor) const
{
    PropertyValue result;
    result.SetInterpolated(*this, to, factor);
    return result;
}

void PropertyValue::SetInterpolated(const PropertyValue& from, const PropertyValue& to, float factor)
{
    // Both values must have the same type, since only the slot of from's type is read in `to`.
    type = from.type;
    switch (type) {
    case PropertyFloat:
        number = Blend(from.number, to.number, factor);
        break;
    case PropertyVector2:
        vector2.x = Blend(from.vector2.x, to.vector2.x, factor);
        vector2.y = Blend(from.vector2.y, to.vector2.y, factor);
        break;
    case PropertyVector3:
        vector3.x = Blend(from.vector3.x, to.vector3.x, factor);
        vector3.y = Blend(from.vector3.y, to.vector3.y, factor);
        vector3.z = Blend(from.vector3.z, to.vector3.z, factor);
        break;
    case PropertyVector4:
        vector4.x = Blend(from.vector4.x, to.vector4.x, factor);
        vector4.y = Blend(from.vector4.y, to.vector4.y, factor);
        vector4.z = Blend(from.vector4.z, to.vector4.z, factor);
        vector4.w = Blend(from.vector4.w, to.vector4.w, factor);
        break;
    case PropertyBool:
        // In an interpolated span a bool therefore takes the approached cue's value from the very
        // start, factor 0 included.
        flag = to.flag;
        break;
    case PropertyText:
        text = to.text;
        break;
    }
}

std::optional<PropertyValue> ParsePropertyValue(PropertyType type, const wchar_t* text)
{
    if (!text)
        return std::nullopt;
    PropertyValue value;
    // Must be set before the scan, which chooses its format by this field; left at the default, a
    // vector would be read as one float.
    value.type = type;
    switch (type) {
    case PropertyBool:
        if (!ReadBoolText(text, value.flag))
            return std::nullopt;
        return value;
    case PropertyText:
        value.text = text;
        return value;
    default:
        // The zero test is needed for a type outside the enum: its scan converts 0 fields, which
        // would equal the expected 0 and pass.
        if (FieldCount(type) == 0 || ScanNumbers(value, text) != FieldCount(type))
            return std::nullopt;
        return value;
    }
}

// The text must not be null; ParsePropertyValue checks that before calling.
bool ReadBoolText(const wchar_t* text, bool& flag)
{
    if (std::wcscmp(text, L"true") == 0)
        flag = true;
    else if (std::wcscmp(text, L"false") == 0)
        flag = false;
    else
        return false;
    return true;
}
