// The geometry of the picture a bitmap texture was made for: what must stay
// the same for the texture to keep showing a buffer. A buffer's address
// alone says nothing: a new buffer may be allocated where a freed one was,
// and a buffer may be given a new size in place.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "gpu/Object.h"

#include <cstdint>

namespace GPU {

struct PictureGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerRow = 0;
    PixelKind kind = PixelKindNone;

    static PictureGeometry Of(const PixelBuffer& picture)
    {
        return PictureGeometry{picture.GetWidth(), picture.GetHeight(), picture.GetBytesPerRow(), picture.GetPixelKind()};
    }
    // 0 for the same geometry; otherwise -23 for another width or height,
    // -22 for other bytes per row, -20 for another pixel kind.
    ErrorCode Compare(const PictureGeometry& other) const
    {
        if (width != other.width || height != other.height)
            return kErrSize;
        if (bytesPerRow != other.bytesPerRow)
            return kErrRowBytes;
        if (kind != other.kind)
            return kErrFormat;
        return kSuccess;
    }
};

// The buffer a bitmap texture shows (not owned), with the geometry the
// texture was made for; both bitmap textures check and swap buffers through it.
class PictureBinding {
public:
    explicit PictureBinding(PixelBuffer* picture) : m_picture(picture), m_geometry(PictureGeometry::Of(*picture)) {}

    PixelBuffer* Get() const { return m_picture; }
    // 0 while the buffer keeps the geometry; otherwise what Compare says.
    ErrorCode CheckUnchanged() const { return PictureGeometry::Of(*m_picture).Compare(m_geometry); }
    // -23 for no buffer; what Compare says for a buffer of another geometry
    // (the old buffer stays); otherwise 0 and the new buffer is shown.
    ErrorCode Replace(PixelBuffer* picture)
    {
        if (!picture)
            return kErrSize;
        const ErrorCode changed = PictureGeometry::Of(*picture).Compare(m_geometry);
        if (changed != kSuccess)
            return changed;
        m_picture = picture;
        return kSuccess;
    }
    // Whether `picture` is the bound buffer and still has the geometry.
    bool Shows(const PixelBuffer* picture) const
    {
        return picture && picture == m_picture && PictureGeometry::Of(*picture).Compare(m_geometry) == kSuccess;
    }

private:
    PixelBuffer* m_picture;
    PictureGeometry m_geometry;
};

} // namespace GPU
