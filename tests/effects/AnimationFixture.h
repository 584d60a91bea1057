// What the animation tests share: the recording trace, animations
// read from XML text, and a test kind of item whose processor draws nothing,
// so that stepping runs without a renderer.
#pragma once

#include "core/xml/XmlDocument.h"
#include "effects/animation/Animation.h"
#include "effects/animation/AnimationItemProcessor.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A processor of any item that keeps its values and draws nothing.
class NullProcessor : public AnimationItemProcessor {
public:
    using AnimationItemProcessor::AnimationItemProcessor;
    void SetTexture(GPU::Texture*) override {}
    void Draw() override {}
};

// One property of every type, with defaults that no test records.
class TestItem : public AnimationItem {
public:
    explicit TestItem(std::wstring itemName) : AnimationItem(std::move(itemName), 99)
    {
        Declare(L"F", PropertyFloat, L"0.5");
        Declare(L"V2", PropertyVector2, L"1,2");
        Declare(L"V3", PropertyVector3, L"1,2,3");
        Declare(L"RGBA", PropertyVector4, L"1,1,1,1");
        Declare(L"B", PropertyBool, L"false");
        Declare(L"T", PropertyText, L"none");
    }
    std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU::Renderer* renderer, Animation* animation) override
    {
        return std::make_unique<NullProcessor>(renderer, animation, this);
    }
};

struct AnimationFixture : ::testing::Test {
    // The root element of an XML text; the document lives with the fixture.
    const XmlElement* Element(const std::wstring& xml)
    {
        documents.push_back(std::make_unique<XmlDocument>());
        XmlDocument& document = *documents.back();
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        return document.FirstChildElement();
    }

    std::unique_ptr<Animation> Read(const std::wstring& xml) { return ReadAnimation(Element(xml)); }

    // An animation of test items, in the given loop mode, whose cues are
    // read from the given `Cue` elements.
    std::unique_ptr<Animation> Build(const std::vector<std::wstring>& itemNames, const std::vector<std::wstring>& cueXml,
                                     std::int32_t loopMode = Animation::LoopRepeat)
    {
        auto animation = std::make_unique<Animation>();
        animation->loopMode = loopMode;
        for (const std::wstring& name : itemNames)
            animation->items.Append(new TestItem(name));
        for (const std::wstring& xml : cueXml) {
            std::unique_ptr<AnimationCue> cue = ReadAnimationCue(Element(xml), animation->items);
            EXPECT_TRUE(cue) << std::string(xml.begin(), xml.end());
            if (cue)
                animation->cues.Append(cue.release());
        }
        return animation;
    }

    ScopedTrace<> trace;
    std::vector<std::unique_ptr<XmlDocument>> documents;
};
