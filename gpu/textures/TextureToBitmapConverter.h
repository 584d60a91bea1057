// Brings textures back from the card as pictures of one fixed size, scaled
// on the card: the previews of the main window read the master output and
// the decks back through one converter every frame. Used on the render
// thread only.
//
// Two routes: Convert waits for the card and hands the picture over at
// once; ConvertLate hands each stream's picture over one call late, so that
// the card finishes drawing a frame while the caller copies the one before.
// Both give the same bytes.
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

    // The streams of ConvertLate, each with pictures of its own: one per
    // texture read every frame (the main output and the two decks).
    static constexpr int kStreams = 3;
    // Starts reading the texture back into the stream's next picture, and
    // hands over in `previous` the picture that the stream's call before
    // started, waiting for the card only if it has not finished that one; null
    // when none was started. It stays as it is until the stream's next call.
    // A null texture starts nothing. Codes as Convert's; when the read cannot
    // be started, the picture under way is dropped too.
    virtual ErrorCode ConvertLate(int stream, Texture2D* texture, PixelBuffer** previous) = 0;
    // Hands over the stream's picture under way, waiting for the card (null
    // when none is), as at the last frame.
    virtual ErrorCode Flush(int stream, PixelBuffer** picture) = 0;
    // Forgets the stream's picture under way.
    virtual void Drop(int stream) = 0;

    Renderer* renderer;  // not owned
    IntSize size;
    PixelBuffer* picture = nullptr;  // owned header; null until the implementation sets it
};

// The converter for the renderer, in error (-2) or not; the caller tests and deletes it.
TextureToBitmapConverter* CreateTextureToBitmapConverter(Renderer* renderer, IntSize size);

} // namespace GPU
