// The switcher puts the mix or, while the instant-black control is held,
// the background on the main output.
//
// Contract: created on the user-interface thread after the control room's
// set-up (it looks up "INSTA_BLACK" then); used by the render thread only.
#pragma once

#include "engine/graph/GraphElement.h"

class BitmapPin;
class Channel;

class PVSwitcher : public GraphElement {
public:
    PVSwitcher();

    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    // Lends the black input's picture while "INSTA_BLACK" is above 0.5,
    // else the mix input's; a mix still pending as pointwise stages stays
    // so, for the displayer to draw where it shows it.
    void Process() override;

    BitmapPin* GetMixInput() const { return m_mixInput; }
    BitmapPin* GetBlackInput() const { return m_blackInput; }
    BitmapPin* GetOutput() const { return m_output; }

private:
    BitmapPin* m_output;      // owned by the element's pin list
    BitmapPin* m_mixInput;    // owned by the element's pin list
    BitmapPin* m_blackInput;  // owned by the element's pin list
    GPU::Renderer* m_renderer = nullptr;
    Channel* m_instantBlack;  // the control room's, may be null
};
