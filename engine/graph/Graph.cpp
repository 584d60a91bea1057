/*
 * Drives the elements in list order through set-up, start, frames and stop. Run makes three
 * passes: reset and time for every element, a pull of the output elements, then EndFrame for all.
 * Frame time is the clock less the reading Start took.
 */
#include "engine/graph/Graph.h"

#include "core/system/TimeService.h"
#include "core/Trace.h"

bool Graph::CreateGPUResources(GPU::Renderer* renderer)
{
    bool ok = true;
    T_SimpleListIterator<GraphElement> it(this, false);
    // The call stands before "&& ok", so an earlier failure cannot short-circuit it.
    for (; !it.IsDone(); it.Next())
        ok = it.Current()->CreateGPUResources(renderer) && ok;
    return ok;
}

void Graph::ReleaseGPUResources()
{
    T_SimpleListIterator<GraphElement> it(this, false);
    for (; !it.IsDone(); it.Next())
        it.Current()->ReleaseGPUResources();
}

bool Graph::Start()
{
    m_startTime = TimeService::GetInstance()->GetTime();
    bool ok = true;
    const double zero = 0.0;
    T_SimpleListIterator<GraphElement> it(this, false);
    for (; !it.IsDone(); it.Next())
        ok = it.Current()->Start(zero) && ok;
    return ok;
}

void Graph::Stop()
{
    T_SimpleListIterator<GraphElement> it(this, false);
    for (; !it.IsDone(); it.Next())
        it.Current()->Stop();
}

void Graph::Run()
{
    const double time = TimeService::GetInstance()->GetTime() - m_startTime;
    T_SimpleListIterator<GraphElement> it(this, false);
    // All elements are reset before the first pull, since a pull recurses upstream and would skip
    // an element still marked kDone.
    for (; !it.IsDone(); it.Next()) {
        it.Current()->ResetFrame();
        it.Current()->SetTime(time);
    }
    for (it.First(); !it.IsDone(); it.Next()) {
        if (!it.Current()->IsOutput())
            continue;
        try {
            it.Current()->Pull();
        } catch (...) {
            TraceDebug(L"Exception processing graph element");
        }
    }
    for (it.First(); !it.IsDone(); it.Next())
        it.Current()->EndFrame();
}
