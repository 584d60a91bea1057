// An item of an animation: a named drawable whose kind declares the
// properties that cues may record, each with its type and default. The item
// is read-only description, shared by every running copy of the effect; each
// copy draws it through a processor of its own.
#pragma once

#include "effects/animation/AnimationComponent.h"
#include "effects/animation/PropertyValue.h"

#include <cstdint>
#include <memory>
#include <string>

class Animation;
class AnimationItemProcessor;
class XmlElement;

// A property declaration; in an item its value is the declared default, in
// a processor the current value.
struct AnimationItemProperty {
    AnimationItemProperty(std::wstring propertyName, PropertyValue propertyValue)
        : name(std::move(propertyName)), value(std::move(propertyValue))
    {
    }

    std::wstring name;  // compared exactly
    PropertyValue value;
};

class AnimationItem : public AnimationComponent {
public:
    enum Kind : std::int32_t {
        KindSimpleQuad = 0,
        KindCustomQuad = 1,
    };

    AnimationItem(std::wstring itemName, std::int32_t itemKind) : name(std::move(itemName)), kind(itemKind) {}
    ~AnimationItem() override = default;

    // The running form of this item for one renderer, on the render thread;
    // null when it cannot be created.
    virtual std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU::Renderer* renderer,
                                                                    Animation* animation) = 0;

    // The first declaration with exactly that name, or null.
    AnimationItemProperty* FindProperty(const std::wstring& propertyName);

    std::wstring name;
    std::int32_t kind;
    T_SimpleList<AnimationItemProperty> properties{true};  // in declaration order

protected:
    // Kinds declare their properties in their constructors, in order.
    void Declare(const wchar_t* propertyName, PropertyType type, const wchar_t* defaultText);
    // The declarations that both quad kinds end with: Rotation, RGBA and the
    // three blending and stage modes, which by default replace the target
    // with the texture.
    void DeclareRotationColorAndModes();
};

// Reads an `Item` element into the item of its `type`; logs why and gives
// null when it cannot.
std::unique_ptr<AnimationItem> ReadAnimationItem(const XmlElement* element);
