// One panel of a comic page: a white frame with, set just inside it, a
// centred crop of the input that has the panel's proportions. A panel is
// given in page coordinates (x to the right, y downwards, 0 to 1 across the
// output); its quads are drawn in clip coordinates.
#pragma once

#include "effects/EffectGeometry.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"

#include <memory>

namespace GPU {
class Renderer;
class Texture2D;
} // namespace GPU

// The part of the input a panel shows, in texture coordinates (v down).
struct ComicWindow {
    float left, top, right, bottom;
};

// The largest centred window whose width-to-height ratio is that of a panel
// of width by height page units.
ComicWindow ComicCrop(float width, float height);

class ComicArea {
public:
    ComicArea(float x, float y, float width, float height, float border);
    ComicArea(const ComicArea&) = delete;
    ComicArea& operator=(const ComicArea&) = delete;
    ~ComicArea();

    // Makes the frame and the picture with their mappings, then writes their
    // corners, moved by the renderer's texel offset for the engine's effect
    // size, and the crop. False, with nothing kept or written, when one of
    // them cannot be made.
    bool CreateGPUResources(GPU::Renderer* renderer);
    void ReleaseGPUResources();
    // Each draws nothing before CreateGPUResources has succeeded.
    void DrawFrame();
    void DrawPicture(GPU::Texture2D* texture);

    // In clip coordinates without the texel offset, in the quad's vertex
    // order (top left, top right, bottom left, bottom right).
    QuadCorners GetFrameCorners() const;
    // The frame's corners moved inwards by 0.75 border across and a border
    // up and down.
    QuadCorners GetPictureCorners() const;
    const ComicWindow& GetWindow() const { return m_window; }

private:
    // The panel in clip coordinates, each side moved inwards by dx or dy.
    QuadCorners InsetCorners(float dx, float dy) const;

    // Page coordinates.
    float m_x, m_y, m_width, m_height;
    // The frame width, in clip units.
    float m_border;
    ComicWindow m_window;
    std::unique_ptr<GPU::Mapping> m_frameMapping;
    std::unique_ptr<GPU::Quad> m_frameQuad;
    std::unique_ptr<GPU::Mapping> m_pictureMapping;
    std::unique_ptr<GPU::Quad> m_pictureQuad;
};
