// Recording stand-ins for the mixing graph's deck sources, effects and
// blenders, and the element factory that hands them to the graph (the main
// output, the previews and the switcher stay real). Every call that changes
// what an element plays is noted in one shared log as "<element> <call>",
// the elements named "bg", "A.src", "A.fx", "A.blend", "B.src", "B.fx",
// "B.blend", "master" and "final"; a hook sees each entry as it is noted, so
// a test can act in the middle of a frame. The sources lend a texture the
// test gives, the effects pass their input through, and a blender lends its
// under input at position 0 and its over input otherwise.
//
//     RecordingElementFactory elements;
//     PVGraph::SetElementFactory(&elements);
//     PVGraph* graph = PVGraph::GetInstance();
//     PVGraph::SetElementFactory(nullptr);
//     ...
//     EXPECT_EQ(elements.log.entries, (std::vector<std::string>{"A.src SetVisual /clip.mov"}));
#pragma once

#include "effects/Effect.h"
#include "effects/transitions/TransitionEffect.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/PVBlenderElement.h"
#include "engine/graph/PVFXElement.h"
#include "engine/graph/PVGraphElementFactory.h"
#include "engine/graph/PVMainOutElement.h"
#include "engine/graph/PVMasterFXElement.h"
#include "engine/graph/PVPreviewElement.h"
#include "engine/graph/PVSourceElement.h"
#include "engine/graph/PVSwitcher.h"
#include "sources/VisualSource.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace GPU {
class Texture2D;
}

// The log the recording elements share, and the hook that sees each entry.
struct GraphCallLog {
    std::vector<std::string> entries;
    std::function<void(const std::string&)> onEntry;

    void Note(const std::string& name, const std::string& what)
    {
        entries.push_back(name + " " + what);
        if (onEntry)
            onEntry(entries.back());
    }
    static std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return text;
    }
    static std::string Text(const std::wstring& text) { return std::string(text.begin(), text.end()); }
};

class RecordingSourceElement : public PVSourceElement {
public:
    RecordingSourceElement(std::string name, std::int32_t index, GraphCallLog& log)
        : PVSourceElement(index), name(std::move(name)), m_log(log)
    {
    }

    void SetVisual(VisualSource* visual) override
    {
        current = visual;
        m_log.Note(name, "SetVisual " + (visual ? GraphCallLog::Text(visual->GetPath().GetFullPath()) : "none"));
    }
    VisualSource* GetVisual() const override { return current; }
    void SetSegment(float start, float end) override
    {
        m_log.Note(name, "segment " + GraphCallLog::Number(start) + " " + GraphCallLog::Number(end));
    }
    void SetText(const std::wstring& text) override { m_log.Note(name, "text " + GraphCallLog::Text(text)); }
    void Restart(const double& t) override { m_log.Note(name, "restart " + GraphCallLog::Number(t)); }
    void SetTime(const double&) override {}
    void Process() override { GetOutput()->SetTexture(lends); }

    std::string name;
    VisualSource* current = nullptr;  // not owned
    GPU::Texture2D* lends = nullptr;  // not owned

private:
    GraphCallLog& m_log;
};

// A deck, master or final effect element that notes how it is set.
template <class Element> class RecordingEffectElement : public Element {
public:
    template <class... Args>
    RecordingEffectElement(std::string name, GraphCallLog& log, Args... args)
        : Element(args...), name(std::move(name)), m_log(log)
    {
    }

    void SetEffect(Effect* effect) override
    {
        m_log.Note(name, std::string("effect ") + (effect ? GraphCallLog::Text(effect->GetName()) : "none"));
    }
    void SetParams(float first, float second) override
    {
        params[0] = first;
        params[1] = second;
        m_log.Note(name, "params " + GraphCallLog::Number(first) + " " + GraphCallLog::Number(second));
    }
    float GetParam(int which) const override { return params[which == 0 ? 0 : 1]; }
    bool Start(const double& t) override
    {
        m_log.Note(name, "start " + GraphCallLog::Number(t));
        return true;
    }
    void Stop() override { m_log.Note(name, "stop"); }
    void SetTime(const double&) override {}
    void Process() override { this->GetOutput()->SetTexture(this->GetInput()->GetTexture()); }
    void EndFrame() override {}

    std::string name;
    float params[2] = {0.0f, 0.0f};

private:
    GraphCallLog& m_log;
};

class RecordingBlenderElement : public PVBlenderElement {
public:
    RecordingBlenderElement(std::string name, std::int32_t index, GraphCallLog& log)
        : PVBlenderElement(index), name(std::move(name)), m_log(log)
    {
    }

    // Each notes the call, then lets the real blender keep the value (the
    // mask setters keep nothing before a GPU set-up).
    void SetTransition(TransitionEffect* transition) override
    {
        m_log.Note(name, "transition");
        PVBlenderElement::SetTransition(transition);
    }
    void SetBlendMode(std::int32_t mode) override
    {
        m_log.Note(name, "blend " + std::to_string(mode));
        PVBlenderElement::SetBlendMode(mode);
    }
    void SetMaskMode(std::int32_t mode) override
    {
        m_log.Note(name, "mask " + std::to_string(mode));
        PVBlenderElement::SetMaskMode(mode);
    }
    void SetMaskCenter(float value) override
    {
        m_log.Note(name, "centre " + GraphCallLog::Number(value));
        PVBlenderElement::SetMaskCenter(value);
    }
    void SetMaskWidth(float value) override
    {
        m_log.Note(name, "width " + GraphCallLog::Number(value));
        PVBlenderElement::SetMaskWidth(value);
    }
    void SetMaskSmooth(float value) override
    {
        m_log.Note(name, "smooth " + GraphCallLog::Number(value));
        PVBlenderElement::SetMaskSmooth(value);
    }
    void Process() override
    {
        GetOutput()->SetTexture((GetPosition() == 0.0f ? GetUnderInput() : GetOverInput())->GetTexture());
    }

    std::string name;

private:
    GraphCallLog& m_log;
};

using RecordingFXElement = RecordingEffectElement<PVFXElement>;
using RecordingMasterFXElement = RecordingEffectElement<PVMasterFXElement>;

// Makes the recording elements and keeps a pointer to each (the graph owns
// them), and every element in the order the graph asked for it.
class RecordingElementFactory : public PVGraphElementFactory {
public:
    PVMainOutElement* CreateMainOut() override { return Made(mainOut = new PVMainOutElement); }
    PVSourceElement* CreateSource(std::int32_t index) override
    {
        static const char* const names[] = {"A.src", "B.src", "bg"};
        auto* source = new RecordingSourceElement(names[index], index, log);
        (index == 2 ? background : sources[index]) = source;
        return Made(source);
    }
    PVFXElement* CreateEffect(std::int32_t index) override
    {
        static const char* const names[] = {"A.fx", "B.fx", "?", "final"};
        auto* effect = new RecordingFXElement(names[index], log, index);
        (index == 3 ? finalEffect : effects[index]) = effect;
        return Made(effect);
    }
    PVMasterFXElement* CreateMasterEffect() override { return Made(masterEffect = new RecordingMasterFXElement("master", log)); }
    PVBlenderElement* CreateBlender(std::int32_t index) override
    {
        return Made(blenders[index] = new RecordingBlenderElement(index == 0 ? "A.blend" : "B.blend", index, log));
    }
    PVPreviewElement* CreatePreview() override
    {
        PVPreviewElement* preview = new PVPreviewElement;
        (previews[0] ? previews[1] : previews[0]) = preview;
        return Made(preview);
    }
    PVSwitcher* CreateSwitcher() override { return Made(switcher = new PVSwitcher); }

    GraphCallLog log;
    std::vector<GraphElement*> made;
    PVMainOutElement* mainOut = nullptr;
    RecordingSourceElement* background = nullptr;
    RecordingSourceElement* sources[2] = {};
    RecordingFXElement* effects[2] = {};
    RecordingBlenderElement* blenders[2] = {};
    PVPreviewElement* previews[2] = {};
    RecordingMasterFXElement* masterEffect = nullptr;
    RecordingFXElement* finalEffect = nullptr;
    PVSwitcher* switcher = nullptr;

private:
    template <class T> T* Made(T* element)
    {
        made.push_back(element);
        return element;
    }
};
