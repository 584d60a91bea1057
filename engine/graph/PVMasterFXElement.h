// The master effect: the effect element of index 2, mixed over its input by
// the master-mix variable FXMM and switched off by the "MASTER_FX" channel.
// At a mix of 1 it shows only the effect's picture; in between, the
// picture is laid over the input with the mix as its alpha.
//
// Contract: as PVFXElement; FXMM and "MASTER_FX" are looked up when the
// element is created.
#pragma once

#include "engine/graph/PVFXElement.h"

#include <memory>

class Channel;

namespace GPU {
class GPUSurface;
}

class PVMasterFXElement : public PVFXElement {
public:
    PVMasterFXElement();
    ~PVMasterFXElement() override;

    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    void Process() override;

private:
    std::unique_ptr<GPU::GPUSurface> m_inputSurface;
    std::unique_ptr<GPU::GPUSurface> m_overlaySurface;  // shows the own target
    Variable* m_mix = nullptr;       // the control room's
    Channel* m_switch = nullptr;     // the control room's
    GPU::Renderer* m_renderer = nullptr;
};
