// A deck's or the master's preview: an output element that holds the
// texture reaching its input each frame, for the displayer's preview windows.
//
// Contract: render thread only.
#pragma once

#include "engine/graph/GraphElement.h"

class BitmapPin;

namespace GPU {
class Texture2D;
}

class PVPreviewElement : public GraphElement {
public:
    PVPreviewElement();

    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    bool IsOutput() override { return true; }

    BitmapPin* GetInput() const { return m_input; }
    // What reaches the input in this frame, or null.
    GPU::Texture2D* GetTexture();
    GPU::Renderer* GetRenderer() const { return m_renderer; }

private:
    BitmapPin* m_input;  // owned by the element's pin list
    GPU::Renderer* m_renderer = nullptr;
};
