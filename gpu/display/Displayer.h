// The display family: the displayer and its pointwise passes, the preview and
// output windows, the monitors and the output sizers. It uses the top of gpu/,
// its drawing, shaders, targets and textures, gpu/shapes for its surface and
// gpu/d3d for the passes' HLSL shaders.

// Puts each finished frame where the artist sees it: the main output on the
// full-screen output window, and the main output and both decks in the
// three preview windows of the main window.
//
// Contract: created by the render thread after its renderer (through
// DisplayerService::CreateDisplayer) and deleted by it before the renderer;
// Present runs on that thread only, once per frame, outside any scene. The
// previews reach their windows through PreviewWindow, so the render thread
// never touches the toolkit.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/Object.h"
#include "gpu/display/PointwisePicture.h"
#include "gpu/display/PreviewWindow.h"

#include <memory>

namespace GPU {
class GPUSurface;
class Renderer;
class Texture2D;
} // namespace GPU

class Displayer : public GPU::Object {
public:
    // With full-screen output the previews take the preview size of the
    // preferences for the master window (1 by 1 switches them off);
    // otherwise the master window's client size.
    Displayer(GPU::Renderer* renderer, std::shared_ptr<PreviewWindow> master, std::shared_ptr<PreviewWindow> deckA,
              std::shared_ptr<PreviewWindow> deckB);
    ~Displayer() override;

    // 0 or a negative code; -110 when the device is lost or the output
    // window has left its adapter. Any texture may be null.
    virtual GPU::ErrorCode Present(GPU::Texture2D* mainTexture, GPU::Texture2D* deckATexture,
                                   GPU::Texture2D* deckBTexture) = 0;
    // The same for pictures that may be pointwise stages not drawn yet: the
    // render thread's frame. A displayer draws only those it shows; by
    // default the main one and each deck that ShowsPreview, into their
    // targets, and presents their textures.
    virtual GPU::ErrorCode PresentPictures(const GPU::Picture& main, const GPU::Picture& deckA,
                                           const GPU::Picture& deckB);
    // Whether Present shows the deck's picture (0 or 1) at this frame.
    virtual bool ShowsPreview(int deck) const;
    // Hands the previews the pictures of the frame just presented, waiting
    // for the card, where Present leaves them to the next presentation. A
    // render loop with time to spare before its next frame calls it, so the
    // previews show each frame in its own period. 0 or a negative code.
    virtual GPU::ErrorCode HandOverPreviews() { return GPU::kSuccess; }

    GPU::Renderer* renderer;  // not owned
    IntSize previewSize;
    std::shared_ptr<PreviewWindow> masterWindow, deckAWindow, deckBWindow;
    bool previewsDisabled = false;

protected:
    // What a displayer draws the main output with; null when it could not
    // be made (the displayer is then in error).
    GPU::GPUSurface* GetSurface() const { return m_surface.get(); }

private:
    // A textured rectangle over the whole back buffer, one texture stage.
    std::unique_ptr<GPU::GPUSurface> m_surface;
};
