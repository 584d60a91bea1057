/*
 * Evaluates a node by recursion: Pull first pulls the owners of its linked inputs, then runs
 * Process. The frame state, put back by ResetFrame, keeps a node read by several others from
 * processing again once done.
 */
#include "engine/graph/GraphElement.h"

#include "core/Trace.h"
#include "engine/graph/BitmapPin.h"

void GraphElement::ResetFrame()
{
    m_frameState = kNotEvaluated;
    T_SimpleListIterator<Pin> it(this, false);
    for (; !it.IsDone(); it.Next())
        if (it.Current()->IsOutput())
            if (auto* pin = dynamic_cast<BitmapPin*>(it.Current()))
                pin->Settle();
}

void GraphElement::Pull()
{
    if (m_frameState == kDone)
        return;
    m_frameState = kEvaluating;
    T_SimpleListIterator<Pin> it(this, false);
    for (; !it.IsDone(); it.Next()) {
        Pin* pin = it.Current();
        if (!pin->IsInput() || !pin->IsLinked())
            continue;
        try {
            // A failed input does not stop this element; it still processes with what its pins
            // give.
            pin->GetFirstLink()->GetOwner()->Pull();
        } catch (...) {
            TraceDebug(L"Exception in filter.Process");
        }
    }
    Process();
    m_frameState = kDone;
}

BitmapPin* GraphElement::AddBitmapPin(std::int32_t direction)
{
    BitmapPin* pin = new BitmapPin(this, direction);
    Append(pin);
    return pin;
}
