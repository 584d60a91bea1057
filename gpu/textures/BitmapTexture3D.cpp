/*
 * Makes a volume texture from a picture of stacked depth slices and fills it again on request,
 * with the same geometry checks through the binding as the two-dimensional texture. Its factory
 * hands back a texture in error instead of deleting it, so the caller must test errorFlag.
 */
#include "gpu/textures/BitmapTexture3D.h"

#include "core/pixels/PixelBuffer.h"
#include "core/Trace.h"
#include "gpu/textures/PowerOfTwo.h"

#include <new>

namespace GPU {

BitmapTexture3D::BitmapTexture3D(Renderer* renderer, PixelBuffer* picture, IntSize3 volumeSize, std::int32_t kind,
                                 std::uint32_t flags)
    : Texture3D(renderer), m_binding(picture)
{
    renderTarget = false;
    size = volumeSize;
    creationFlags = flags;
    // A volume of 32 by 32 by 32 needs a picture 32 wide and 32 * 32 = 1024 high. An all-zero
    // volume would match an empty picture, so it has its own test.
    if (picture->GetWidth() != size.width || picture->GetHeight() != size.height * size.depth ||
        (size.width == 0 && size.height == 0 && size.depth == 0)) {
        SetError(kErrCreation);
        return;
    }
    powerOfTwo = IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height) && IsPowerOfTwo(size.depth);
    formatKind = kind;
    implementation = CreateTextureImpl(this, renderer);
    if (!implementation || implementation->CreateVolume(picture) != kSuccess) {
        if (implementation)
            implementation->Release();
        SetError(kErrCreation);
        return;
    }
    TraceDebug(L"BitmapTexture3D %dx%d CREATED", size.width, size.height);
}

BitmapTexture3D::~BitmapTexture3D()
{
    if (!errorFlag)
        TraceDebug(L"BitmapTexture3D %dx%d DELETED", size.width, size.height);
}

ErrorCode BitmapTexture3D::Upload()
{
    if (errorFlag || !implementation)
        return kErrCreation;
    // A buffer whose geometry changed gives its error code here and nothing is uploaded.
    const ErrorCode changed = m_binding.CheckUnchanged();
    if (changed != kSuccess)
        return changed;
    return implementation->UploadVolume(m_binding.Get());
}

ErrorCode BitmapTexture3D::SetPixelBuffer(PixelBuffer* picture)
{
    // On refusal the old buffer stays bound; on success the new slices still need an Upload.
    return m_binding.Replace(picture);
}

BitmapTexture3D* CreateBitmapTexture3D(Renderer* renderer, PixelBuffer* picture, IntSize3 size, std::int32_t formatKind,
                                       std::uint32_t flags)
{
    // The constructor reads the picture at once, so null has to stop here.
    if (!picture)
        return nullptr;
    return new (std::nothrow) BitmapTexture3D(renderer, picture, size, formatKind, flags);
}

} // namespace GPU
