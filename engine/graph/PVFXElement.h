// An effect on the picture passing through: a deck's effect (index 0, 1),
// the master effect (2, PVMasterFXElement) or the final effect (3). It runs
// one processor of the effect set on it, with the effect's two parameters
// read every frame from the control room's variables of its index, and
// passes its input through when it has no processor or the processor draws
// nothing. A processor that offers its picture as a pointwise stage is not
// drawn here: the output lends the stage, drawn later with the stages
// around it (GPU/PointwisePicture.h), into the element's own target.
//
// Contract: created on the user-interface thread after the control room's
// set-up (the variables are looked up then); everything else on the render
// thread. Setting an effect from outside goes stop, SetEffect, SetParams,
// start; the final effect skips SetParams.
#pragma once

#include "engine/graph/EffectHoldWatch.h"
#include "engine/graph/GraphElement.h"
#include "gpu/display/PointwisePicture.h"

#include <cstdint>
#include <memory>
#include <string>

class BitmapPin;
class Effect;
class Processor;
class Variable;

namespace GPU {
class RenderTarget2D;
class Texture2D;
} // namespace GPU

// A parameter as a processor may take it: within 0..1, a not-a-number as 0.
// Processors index tables by their parameters, and a variable holds whatever
// a mapping file's default gave it.
float ClampEffectParameter(float value);
// A value within a hair of the middle becomes exactly 0.5, so that a knob or
// controller centred near the middle gives the effect its neutral value.
float SnapEffectParameter(float value);

class PVFXElement : public GraphElement {
public:
    static constexpr std::int32_t kDeckA = 0;
    static constexpr std::int32_t kDeckB = 1;
    static constexpr std::int32_t kMaster = 2;
    static constexpr std::int32_t kFinal = 3;

    explicit PVFXElement(std::int32_t index);
    ~PVFXElement() override;

    // Drops the current processor; with an effect that has not failed, makes
    // its processor (not started). The name is the effect's, empty for none.
    // Virtual, as the two below, for the mixing graph's recording elements.
    virtual void SetEffect(Effect* effect);
    // Writes both values into the parameter variables, so the knobs show them.
    virtual void SetParams(float first, float second);
    // The current value of the first (0) or second (other) variable; 0
    // without one.
    virtual float GetParam(int which) const;

    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    bool Start(const double& time) override;
    void Stop() override;
    void SetTime(const double& time) override;
    void Process() override;
    void EndFrame() override;

    BitmapPin* GetInput() const { return m_input; }
    BitmapPin* GetOutput() const { return m_output; }
    const std::wstring& GetEffectName() const { return m_effectName; }
    Processor* GetProcessor() const { return m_processor.get(); }
    GPU::RenderTarget2D* GetOwnTarget() const { return m_ownTarget.get(); }
    std::int32_t GetIndex() const { return m_index; }
    // The watch that switches off an effect holding the live output (not
    // owned); null, as off screen, draws every effect as asked.
    void SetHoldWatch(const EffectHoldWatch* watch) { m_watch = watch; }
    // Whether the watch switched the current effect off; false again once
    // an effect is set.
    bool IsSwitchedOff() const { return m_switchedOff; }

protected:
    // The first shared target, or the second when the first is `input`;
    // null without the shared resources.
    static GPU::Texture2D* SharedTargetBesides(GPU::Texture2D* input);
    // What a stage reads where its input lends nothing.
    static GPU::Texture2D* BlackTexture();

    std::wstring m_effectName;
    std::unique_ptr<Processor> m_processor;
    BitmapPin* m_output;  // owned by the element's pin list
    BitmapPin* m_input;   // owned by the element's pin list
    Variable* m_first = nullptr;   // the control room's
    Variable* m_second = nullptr;  // the control room's
    std::unique_ptr<GPU::RenderTarget2D> m_ownTarget;
    GPU::PointwiseNode m_node;  // what the output lends while a stage is offered
    std::int32_t m_index;

private:
    // The processor's drawing, timed in a frame the watch measures; false
    // when the watch switched the effect off.
    bool ProcessWatched(GPU::Texture2D* target, GPU::Texture2D* input, const float* parameters, bool& drawn);

    const EffectHoldWatch* m_watch = nullptr;
    EffectHoldWatch::Record m_holds;
    bool m_switchedOff = false;
};
