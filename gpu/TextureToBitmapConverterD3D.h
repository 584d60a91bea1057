// The read-back on the Direct3D-shaped device. A render-target texture of
// the picture's size in a 32-bit RGB format is brought by
// GetRenderTargetData straight into a system-memory texture of its format;
// any other texture is first scaled by StretchRect into a render-target
// surface of the picture's size (X8R8G8B8), which is then brought into
// memory the same way. The picture describes the level it was last read
// into: 32-bit BGRA rows at the level's pitch, the fourth byte without
// meaning (the texture's alpha when read straight, 255 after the scaling).
#pragma once

#include "gpu/TextureToBitmapConverter.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {
class Surface;
class Texture;
} // namespace d3d9

namespace GPU {

class TextureToBitmapConverterD3D : public TextureToBitmapConverter {
public:
    // In error with -2 when the scaling's surfaces cannot be made.
    TextureToBitmapConverterD3D(Renderer* renderer, IntSize size);
    ~TextureToBitmapConverterD3D() override;

    ErrorCode Convert(Texture2D* texture, PixelBuffer** picture) override;

private:
    // The system-memory texture of the picture's size in that format, made
    // on first use and kept; null when it cannot be made.
    d3d9::Texture* SystemMemory(d3d9::Format format);
    // Points the picture at the system-memory texture's level.
    d3d9::Result Describe(d3d9::Texture* memory);
    // Copies the render target into the system-memory texture and points
    // the picture at it.
    d3d9::Result ReadInto(d3d9::Surface* renderTarget, d3d9::Texture* memory);

    d3d9::Surface* m_target = nullptr;         // owned
    d3d9::Texture* m_systemMemory = nullptr;   // owned, X8R8G8B8
    d3d9::Texture* m_alphaMemory = nullptr;    // owned, A8R8G8B8
};

} // namespace GPU
