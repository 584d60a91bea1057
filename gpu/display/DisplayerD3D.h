// The displayer on the Direct3D-shaped renderer: each preview is read back
// at its own window's size (scaled as the preview size of the preferences
// says while the output is full screen) through a texture-to-bitmap
// converter of that size, on the late route: a preview shows a frame at the
// next presentation, while the card draws that one, unless the render loop
// hands the pictures over sooner; the last frame's pictures reach the
// previews when the displayer goes. A picture still
// pending as pointwise stages is drawn straight at its preview's size, a
// nearest-texel scaling of what its own pass would have drawn, instead of
// at the full size and then scaled. A preview without a picture, or with
// previews off, turns black at once.
//
// A read-back that fails without losing the device skips only that
// preview (it keeps its last picture); the other previews are still drawn
// and the full-screen output is still presented. A lost device is reported
// (-110) before any other failure.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "gpu/display/Displayer.h"
#include "gpu/targets/RenderTarget2D.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace GPU {
class TextureToBitmapConverter;
}

class DisplayerD3D : public Displayer {
public:
    DisplayerD3D(GPU::Renderer* renderer, std::shared_ptr<PreviewWindow> master, std::shared_ptr<PreviewWindow> deckA,
                 std::shared_ptr<PreviewWindow> deckB);
    // Hands the pictures still under way to the previews, then deletes the
    // converter and the black picture.
    ~DisplayerD3D() override;

    GPU::ErrorCode Present(GPU::Texture2D* mainTexture, GPU::Texture2D* deckATexture,
                           GPU::Texture2D* deckBTexture) override;
    // A deck's preview is drawn when its window exists, previews are on and
    // the output is not full screen on the main window's own adapter.
    bool ShowsPreview(int deck) const override;
    // At full screen with no preview to draw, a mix still pending is drawn
    // straight into the back buffer, not into its target and then copied.
    GPU::ErrorCode PresentPictures(const GPU::Picture& main, const GPU::Picture& deckA,
                                   const GPU::Picture& deckB) override;
    GPU::ErrorCode HandOverPreviews() override;

    monitors::NativeWindow masterHandle = 0, deckAHandle = 0, deckBHandle = 0;
    // Master, deck A, deck B, each of its preview's size; owned.
    GPU::TextureToBitmapConverter* converters[3] = {};
    PixelBuffer* blackPicture = nullptr;  // owned, 1 by 1, all bytes 0

private:
    // Full screen on the adapter of the main window: no preview is drawn.
    // Asked once per presentation of pictures (finding the window's monitor
    // costs an X round trip; a render loop's renderer asks once every few,
    // see Renderer::SetPresentationOverlapped), and once per bare Present.
    bool OutputCoversPreviews() const;
    bool AskOutputCoversPreviews() const;
    // Starts one preview's read-back and draws its picture before; the
    // read-back's code (0 when nothing was read).
    GPU::ErrorCode DrawPreview(int stream, GPU::Texture2D* texture, PreviewWindow* window);
    // The texture a preview reads: a pending picture drawn at the preview's
    // size into one of its two targets (taking turns, so that a read-back
    // under way is never drawn over), any other as it is.
    GPU::Texture2D* PreviewTexture(int stream, const GPU::Picture& picture);
    bool IsUsable(int stream) const;

    std::unique_ptr<GPU::RenderTarget2D> m_previewTargets[3][2];
    // This presentation's answer while PresentPictures runs.
    std::optional<bool> m_coversThisFrame;
    bool m_lastCovers = false;
    std::uint32_t m_picturesSinceAsked = 0;
    int m_nextTarget[3] = {};
};
