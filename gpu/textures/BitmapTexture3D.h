// A volume texture (the colour lookup cubes) made from a PixelBuffer that
// holds the volume as its depth slices one below the other: the buffer is
// the volume's width wide and its height times its depth high. The buffer
// is not owned.
#pragma once

#include "gpu/textures/PictureGeometry.h"
#include "gpu/textures/Texture.h"

#include <cstdint>

class PixelBuffer;

namespace GPU {

class BitmapTexture3D : public Texture3D {
public:
    // In error with -2 when the buffer does not hold the volume's slices, the
    // size is all zero, or the device cannot make or fill the volume.
    BitmapTexture3D(Renderer* renderer, PixelBuffer* picture, IntSize3 size, std::int32_t formatKind,
                    std::uint32_t flags);
    ~BitmapTexture3D() override;

    // As BitmapTexture2D's, over the volume's buffer.
    ErrorCode Upload();
    ErrorCode SetPixelBuffer(PixelBuffer* picture);
    PixelBuffer* GetPixelBuffer() const { return m_binding.Get(); }

private:
    PictureBinding m_binding;
};

// A volume texture, in error or not (the caller tests it); null only when
// memory runs out or there is no picture.
BitmapTexture3D* CreateBitmapTexture3D(Renderer* renderer, PixelBuffer* picture, IntSize3 size, std::int32_t formatKind,
                                       std::uint32_t flags);

} // namespace GPU
