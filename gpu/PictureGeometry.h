// The geometry of the picture a bitmap texture was made for: what must stay
// the same for the texture to keep showing a buffer. A buffer's address
// alone says nothing: a new buffer may be allocated where a freed one was,
// and a buffer may be given a new size in place.
#pragma once

#include "core/PixelBuffer.h"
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

} // namespace GPU
