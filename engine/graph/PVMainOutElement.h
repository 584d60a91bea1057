// The main output: an output element that only holds the picture reaching
// its input each frame, for the render thread to hand to the displayer.
// Pulling it pulls the network upstream; GetTexture draws a picture still
// pending as pointwise stages.
//
// Contract: render thread only.
#pragma once

#include "engine/graph/GraphElement.h"

class BitmapPin;

namespace GPU {
class Texture2D;
}

class PVMainOutElement : public GraphElement {
public:
    PVMainOutElement();

    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    bool IsOutput() override { return true; }

    BitmapPin* GetInput() const { return m_input; }
    // What reaches the input in this frame, or null.
    GPU::Texture2D* GetTexture();

private:
    BitmapPin* m_input;  // owned by the element's pin list
};
