// A two-dimensional texture showing a picture: made from a PixelBuffer and
// uploaded again from it for every new picture. The buffer is not owned:
// its owner keeps it alive while the texture shows it and may write new
// pictures into it.
#pragma once

#include "gpu/textures/PictureGeometry.h"
#include "gpu/textures/Texture.h"

#include <cstdint>

class PixelBuffer;

namespace GPU {

class BitmapTexture2D : public Texture2D {
public:
    // In error with -2 when the buffer is 0 by 0 or no device texture can be
    // made for it. A refused odd width is tried once more one column narrower.
    BitmapTexture2D(Renderer* renderer, PixelBuffer* picture, std::int32_t formatKind);
    ~BitmapTexture2D() override;

    // Uploads the buffer again. A buffer whose width, height, bytes per row
    // or pixel kind changed since the texture took it is not uploaded
    // (-23, -22 or -20): the texture must be made again for it.
    ErrorCode Upload();
    // -23, -22 or -20 when the new buffer's geometry differs (the old buffer
    // stays); otherwise the texture shows the new buffer, without an upload.
    ErrorCode SetPixelBuffer(PixelBuffer* picture);
    PixelBuffer* GetPixelBuffer() const { return m_binding.Get(); }
    // Whether this texture can go on showing `picture`: it is the texture's
    // buffer and still has the geometry the texture was made for. Whoever
    // keeps a texture per picture makes a new one when this is false.
    bool Shows(const PixelBuffer* picture) const;

private:
    PictureBinding m_binding;
};

// A texture of the picture in the given format kind, or null when it cannot
// be made (no picture, or the texture ends in error: it is then deleted).
BitmapTexture2D* CreateBitmapTexture2DWithFormat(Renderer* renderer, PixelBuffer* picture, std::int32_t formatKind);
// The same with the format kind of the picture's pixel kind: gray 8 and 16
// give 8-bit alpha, BGR24 32-bit RGB, BGRA32 ARGB, UYVY and YUY2 their own;
// other kinds give no texture.
BitmapTexture2D* CreateBitmapTexture2D(Renderer* renderer, PixelBuffer* picture);
// The format kind of a pixel kind, 0 for none.
std::int32_t FormatKindOfPixelKind(std::int32_t pixelKind);

} // namespace GPU
