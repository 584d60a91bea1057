// The displayer on the Direct3D-shaped renderer: previews are read back
// through one texture-to-bitmap converter of the preview size, each on its
// own stream of the late route: a preview shows a frame at the next
// presentation, while the card draws that one, unless the render loop hands
// the pictures over sooner; the last frame's pictures reach the previews
// when the displayer goes. A preview without a texture, or with previews
// off, turns black at once.
//
// A read-back that fails without losing the device skips only that
// preview (it keeps its last picture); the other previews are still drawn
// and the full-screen output is still presented. A lost device is reported
// (-110) before any other failure.
#pragma once

#include "core/PixelBuffer.h"
#include "gpu/Displayer.h"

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
    GPU::ErrorCode HandOverPreviews() override;

    monitors::NativeWindow masterHandle = 0, deckAHandle = 0, deckBHandle = 0;
    GPU::TextureToBitmapConverter* converter = nullptr;  // owned
    PixelBuffer* blackPicture = nullptr;                 // owned, 1 by 1, all bytes 0

private:
    // Starts one preview's read-back and draws its picture before; the
    // read-back's code (0 when nothing was read).
    GPU::ErrorCode DrawPreview(int stream, GPU::Texture2D* texture, PreviewWindow* window);
};
