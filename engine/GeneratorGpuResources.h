// How the render thread reaches the generators' GPU resources: it creates
// them after the effect and transition libraries when the engine starts and
// releases them after the transition library when it stops. The generators
// install an implementation; with none installed there is nothing to do.
#pragma once

#include "core/Singleton.h"

namespace GPU {
class Renderer;
} // namespace GPU

class GeneratorGpuResources : public T_Installable<GeneratorGpuResources> {
public:
    // Render thread. The engine does not look at the result.
    virtual bool CreateGPUResources(GPU::Renderer* renderer) = 0;
    virtual void ReleaseGPUResources() = 0;
};
