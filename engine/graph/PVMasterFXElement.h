// The master effect: the effect element of index 2, mixed over its input by
// the master-mix variable FXMM and switched off by the "MASTER_FX" channel.
// At a mix of 1 it shows only the effect's picture; in between, the
// picture is laid over the input with the mix as its alpha. While pointwise
// passes run, a pointwise effect and the mix are lent as stages, drawn in
// the pass that reads the mix (GPU/PointwisePicture.h); any other effect
// draws its own pass and only the mix is lent as a stage.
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
    // The mix lent as pointwise stages; false when it cannot be (nothing is
    // drawn then and the caller draws as without deferral).
    bool LendDeferred(const GPU::Picture& input, float mix, const float* parameters);

    std::unique_ptr<GPU::GPUSurface> m_inputSurface;
    std::unique_ptr<GPU::GPUSurface> m_overlaySurface;  // shows the own target
    Variable* m_mix = nullptr;       // the control room's
    Channel* m_switch = nullptr;     // the control room's
    GPU::Renderer* m_renderer = nullptr;
    // Where the mix stage draws: the effect's stage reads the input and
    // draws into the own target, so the mix cannot.
    std::unique_ptr<GPU::RenderTarget2D> m_mixTarget;
    GPU::PointwiseNode m_mixNode;
};
