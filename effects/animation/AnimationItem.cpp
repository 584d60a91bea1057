/*
 * Creates items by their type name and gives them their property declarations. Only the name and
 * type are read from the element; the property values are the defaults that the kind's constructor
 * declares, and cues record the changes to them.
 */
#include "effects/animation/AnimationItem.h"

#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "effects/animation/AnimationItemCustomQuad.h"
#include "effects/animation/AnimationItemQuad.h"
#include "effects/animation/AnimationItemProcessor.h"

AnimationItemProperty* AnimationItem::FindProperty(const std::wstring& propertyName)
{
    return FindFirstIn(properties, [&](const AnimationItemProperty& p) { return p.name == propertyName; });
}

// The list takes ownership of the declaration. Duplicate names are not refused, but FindProperty
// would only reach the first.
void AnimationItem::Declare(const wchar_t* propertyName, PropertyType type, const wchar_t* defaultText)
{
    properties.Append(new AnimationItemProperty(propertyName, PropertyValue(type, defaultText)));
}

void AnimationItem::DeclareRotationColorAndModes()
{
    Declare(L"Rotation", PropertyVector3, L"0,0,0");
    Declare(L"RGBA", PropertyVector4, L"1,1,1,1");
    Declare(L"BlendingMode", PropertyText, L"ADD,ONE,ZERO");
    Declare(L"ColorCombinationMode", PropertyText, L"REPLACE,TEXTURE_COLOR");
    Declare(L"AlphaCombinationMode", PropertyText, L"REPLACE,TEXTURE_ALPHA");
}

std::unique_ptr<AnimationItem> ReadAnimationItem(const XmlElement* element)
{
    const wchar_t* name = element->Attribute(L"name");
    if (!name) {
        TraceLog(L"AnimationItem name not defined");
        return nullptr;
    }
    const wchar_t* type = element->Attribute(L"type");
    if (!type) {
        TraceLog(L"AnimationItem type not defined");
        return nullptr;
    }
    // Type names are compared exactly, case included. A new kind needs a branch here, or its
    // elements are refused as unknown and ReadAnimation fails with them.
    const std::wstring kind = type;
    if (kind == L"SimpleQuad")
        return std::make_unique<AnimationItemQuad>(name);
    if (kind == L"CustomQuad")
        return std::make_unique<AnimationItemCustomQuad>(name);
    TraceLog(L"Error parsing animation item: unknown item type: %ls", type);
    return nullptr;
}
