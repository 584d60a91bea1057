// The processing graph: it owns its elements and evaluates them once per
// frame, pulling the output elements so that each element runs after the
// elements upstream of it.
//
// Contract: built whole, then used by the render thread only, no lock:
// CreateGPUResources, Start, one Run per frame, Stop, ReleaseGPUResources.
// A failure of one element's set-up or start does not keep the others from
// theirs; exceptions during a frame are contained per upstream pull and per
// output element, and every element always gets its EndFrame.
#pragma once

#include "core/SimpleList.h"
#include "engine/graph/GraphElement.h"

namespace GPU {
class Renderer;
}

class Graph : public T_SimpleList<GraphElement> {
public:
    Graph() : T_SimpleList<GraphElement>(true, false) {}

    bool CreateGPUResources(GPU::Renderer* renderer);
    void ReleaseGPUResources();
    // Records the program clock as graph time 0 and starts every element at 0.
    bool Start();
    void Stop();
    // One frame at the program clock's time since Start.
    void Run();

    double GetStartTime() const { return m_startTime; }

private:
    double m_startTime = 0.0;  // program clock seconds
};
