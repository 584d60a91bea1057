// Brings textures back from the card as pictures of one fixed size, scaled
// on the card: the previews of the main window read the master output and
// the decks back through one converter every frame. Used on the render
// thread only.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/Object.h"

class PixelBuffer;

namespace GPU {

class Renderer;
class Texture2D;

class TextureToBitmapConverter : public Object {
public:
    TextureToBitmapConverter(Renderer* owner, IntSize pictureSize)
        : Object(L"TextureToBitmapConverter"), renderer(owner), size(pictureSize)
    {
    }
    // Frees the picture header (never the memory it describes).
    ~TextureToBitmapConverter() override;

    // Reads the texture back into the converter's picture, scaled to its
    // size; on 0 `picture` receives it (the same object every time, its
    // contents overwritten by each conversion). -11 for a texture of another
    // renderer, -110 when the device is lost, -100 for other failures.
    virtual ErrorCode Convert(Texture2D* texture, PixelBuffer** picture) = 0;

    Renderer* renderer;  // not owned
    IntSize size;
    PixelBuffer* picture = nullptr;  // owned header; null until the implementation sets it
};

// The converter for the renderer, in error (-2) or not; the caller tests and deletes it.
TextureToBitmapConverter* CreateTextureToBitmapConverter(Renderer* renderer, IntSize size);

} // namespace GPU
