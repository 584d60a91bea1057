// One node of the mixing graph: it owns its pins and is pulled at most once
// per frame, after every element upstream of its linked input pins.
//
// Contract: render thread only, no lock. The graph gives every element
// ResetFrame and SetTime, pulls the output elements, then gives every
// element EndFrame. Process may throw: the exception reaches the element
// that pulled this one, which goes on with its next input.
#pragma once

#include "core/SimpleList.h"
#include "engine/graph/Pin.h"

#include <cstdint>

class BitmapPin;

namespace GPU {
class Renderer;
}

class GraphElement : public T_SimpleList<Pin> {
public:
    enum FrameState : std::int32_t { kNotEvaluated = 0, kEvaluating = 1, kDone = 2 };

    GraphElement() : T_SimpleList<Pin>(true, false) {}

    // Also settles what the output pins lent last frame (BitmapPin::Settle).
    virtual void ResetFrame();
    // Pulls the first link of every linked input pin, in pin order, then
    // processes; returns at once when this frame's work is done.
    virtual void Pull();
    virtual bool CreateGPUResources(GPU::Renderer* renderer) = 0;
    virtual void ReleaseGPUResources() {}
    virtual bool Start(const double& /*time*/) { return true; }
    virtual void Stop() {}
    virtual void SetTime(const double& /*time*/) {}
    virtual void Process() {}
    virtual void EndFrame() {}
    // True only for the elements the graph pulls each frame.
    virtual bool IsOutput() { return false; }

    std::int32_t GetFrameState() const { return m_frameState; }

protected:
    // A new pin held by this element, appended after its other pins.
    BitmapPin* AddBitmapPin(std::int32_t direction);

private:
    std::int32_t m_frameState = kNotEvaluated;
};
