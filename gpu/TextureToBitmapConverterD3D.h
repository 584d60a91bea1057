// The read-back on the Direct3D-shaped device: StretchRect scales the
// texture into a render-target surface of the picture's size, and
// GetRenderTargetData brings that surface into a system-memory texture.
// The picture describes the system-memory texture's level once, from
// creation on: 32-bit BGRA rows at the level's pitch, the fourth byte
// without meaning.
#pragma once

#include "gpu/TextureToBitmapConverter.h"

namespace d3d9 {
class Surface;
class Texture;
} // namespace d3d9

namespace GPU {

class TextureToBitmapConverterD3D : public TextureToBitmapConverter {
public:
    // In error with -2 when either surface cannot be made.
    TextureToBitmapConverterD3D(Renderer* renderer, IntSize size);
    ~TextureToBitmapConverterD3D() override;

    ErrorCode Convert(Texture2D* texture, PixelBuffer** picture) override;

private:
    d3d9::Surface* m_target = nullptr;        // owned
    d3d9::Texture* m_systemMemory = nullptr;  // owned
};

} // namespace GPU
