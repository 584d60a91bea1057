/*
 * Makes a device texture from a picture and sends the picture to it on request. The binding
 * remembers the geometry seen at construction, and both Upload and SetPixelBuffer compare against
 * it, because the device storage was made for that geometry. The constructor records failure in
 * the object; the factories turn it into null.
 */
#include "gpu/textures/BitmapTexture2D.h"

#include "core/pixels/PixelBuffer.h"
#include "core/Trace.h"
#include "gpu/textures/PowerOfTwo.h"

#include <new>

namespace GPU {

// The picture must not be null: the binding reads its geometry before the body runs. The factories
// test for this.
BitmapTexture2D::BitmapTexture2D(Renderer* renderer, PixelBuffer* picture, std::int32_t formatKind)
    : Texture2D(renderer), m_binding(picture)
{
    renderTarget = false;
    size = IntSize(picture->GetWidth(), picture->GetHeight());
    if (size.width == 0 && size.height == 0) {
        SetError(kErrCreation);
        return;
    }
    powerOfTwo = IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height);
    this->formatKind = formatKind;
    implementation = CreateTextureImpl(this, renderer);
    if (!implementation) {
        SetError(kErrCreation);
        return;
    }
    ErrorCode result = implementation->CreateForPixelBuffer(picture);
    // A 257 by 256 picture gets its second try as 256 by 256, so powerOfTwo must be worked out
    // again. The binding still holds the full width of 257, so later checks against the buffer go
    // on matching.
    if (result != kSuccess && (size.width & 1)) {
        size.width -= 1;
        powerOfTwo = IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height);
        result = implementation->CreateForPixelBuffer(picture);
    }
    if (result != kSuccess) {
        // A texture in error holds no device objects.
        implementation->Release();
        SetError(kErrCreation);
        return;
    }
    TraceDebug(L"BitmapTexture2D %dx%d CREATED", size.width, size.height);
}

BitmapTexture2D::~BitmapTexture2D()
{
    if (!errorFlag)
        TraceDebug(L"BitmapTexture2D %dx%d DELETED", size.width, size.height);
}

ErrorCode BitmapTexture2D::Upload()
{
    if (errorFlag || !implementation)
        return kErrCreation;
    // The owner may have given the buffer another size in place, so its geometry is compared
    // before its pixels are used.
    const ErrorCode changed = m_binding.CheckUnchanged();
    if (changed != kSuccess)
        return changed;
    return implementation->Upload(m_binding.Get());
}

ErrorCode BitmapTexture2D::SetPixelBuffer(PixelBuffer* picture)
{
    // Only the binding changes; the device texture holds the earlier picture until Upload is
    // called.
    return m_binding.Replace(picture);
}

bool BitmapTexture2D::Shows(const PixelBuffer* picture) const
{
    return m_binding.Shows(picture);
}

std::int32_t FormatKindOfPixelKind(std::int32_t pixelKind)
{
    switch (pixelKind) {
    case PixelKindGray8:
    case PixelKindGray16: return kFormatAlpha8;
    case PixelKindBgr24: return kFormatRGB32;
    case PixelKindBgra32: return kFormatARGB32;
    case PixelKindUyvy: return kFormatUYVY;
    case PixelKindYuy2: return kFormatYUY2;
    // 0 means no format, and CreateBitmapTexture2D then returns null before any texture is
    // constructed.
    default: return 0;
    }
}

BitmapTexture2D* CreateBitmapTexture2DWithFormat(Renderer* renderer, PixelBuffer* picture, std::int32_t formatKind)
{
    if (!renderer || !picture)
        return nullptr;
    auto* texture = new (std::nothrow) BitmapTexture2D(renderer, picture, formatKind);
    // Deleting a texture in error here means that callers of either factory need to test only for
    // null.
    if (texture && texture->errorFlag) {
        delete texture;
        return nullptr;
    }
    return texture;
}

BitmapTexture2D* CreateBitmapTexture2D(Renderer* renderer, PixelBuffer* picture)
{
    if (!picture)
        return nullptr;
    const std::int32_t formatKind = FormatKindOfPixelKind(picture->GetPixelKind());
    if (formatKind == 0)
        return nullptr;
    return CreateBitmapTexture2DWithFormat(renderer, picture, formatKind);
}

} // namespace GPU
