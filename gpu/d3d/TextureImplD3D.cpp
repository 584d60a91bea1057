/*
 * Creates the device texture behind a texture object and fills it from pictures. Packed YUV that
 * the card cannot sample is copied into a shared surface and stretched into a render-target
 * texture; if that route cannot be set up, and for other pictures, a dynamic texture is written
 * directly or through a lock. Upload chooses between the routes again for each picture from
 * m_sharedSurface and the picture's kind. Render targets and volumes have creation methods of
 * their own. Each creation method starts with Release, so nothing of an earlier attempt remains.
 */
#include "gpu/d3d/TextureImplD3D.h"

#include "core/pixels/BlitterService.h"
#include "core/pixels/PixelBuffer.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/d3d/SharedYuvSurfaces.h"
#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/Volume.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace GPU {
namespace {

// How locked memory of a device format reads as a picture.
PixelKind PixelKindOf(d3d9::Format format)
{
    switch (format) {
    // Both formats have the same byte layout and differ only in whether the fourth byte counts as
    // alpha.
    case d3d9::Format::X8R8G8B8:
    case d3d9::Format::A8R8G8B8: return PixelKindBgra32;
    case d3d9::Format::A8: return PixelKindGray8;
    // The two bytes of a texel are described as one 16-bit gray sample; UploadIntoLevel fills this
    // format itself when the picture is 8-bit gray.
    case d3d9::Format::A8L8: return PixelKindGray16;
    case d3d9::Format::UYVY: return PixelKindUyvy;
    case d3d9::Format::YUY2: return PixelKindYuy2;
    default: return PixelKindNone;
    }
}

std::int32_t BytesPerTexel(d3d9::Format format)
{
    return PixelBuffer::GetBytesPerPixel(PixelKindOf(format));
}

// The picture as the texture takes it: a texture made one column narrower
// than an odd-width picture (the even-width retry) shows the picture's left
// part rather than a rescaled copy.
const PixelBuffer* FitToTexture(const PixelBuffer* picture, IntSize size, PixelBuffer* view)
{
    // A 321x240 picture for a 320x240 texture gets a view; other differences in size return the
    // picture unchanged and are left to the blitter.
    if (picture->GetWidth() != size.width + 1 || picture->GetHeight() != size.height)
        return picture;
    // The view keeps the picture's full row pitch, so each row still starts in the right place.
    // The caller's view must outlive the use of the returned pointer.
    view->Set(size.width, size.height, picture->GetData(), picture->GetPixelKind(), picture->GetBytesPerRow(), false);
    return view;
}

} // namespace

TextureImpl* CreateTextureImpl(Texture* texture, Renderer* renderer)
{
    return new (std::nothrow) TextureImplD3D(texture, renderer);
}

// Whether the texture is borrowed is read once, here, and decides later what Release may free.
TextureImplD3D::TextureImplD3D(Texture* texture, Renderer* renderer)
    : TextureImpl(texture, renderer), m_borrowed(texture->IsBorrowed())
{
}

TextureImplD3D::~TextureImplD3D()
{
    Release();
}

RendererD3D* TextureImplD3D::Renderer3D() const
{
    // The cast is unchecked: this class must only be used with a RendererD3D.
    return static_cast<RendererD3D*>(m_renderer);
}

d3d9::Device* TextureImplD3D::Device() const
{
    return m_renderer ? Renderer3D()->GetDevice() : nullptr;
}

d3d9::BaseTexture* TextureImplD3D::GetBaseTexture()
{
    // The creation methods release both pointers first, so they leave at most one set; null means
    // that there is no device texture.
    if (m_deviceVolume)
        return m_deviceVolume;
    return m_deviceTexture;
}

void TextureImplD3D::ReleaseSharedSurface()
{
    if (m_sharedSurface)
        SharedYuvSurfaces::Release(m_sharedCode);
    // Clearing the flag keeps a second call from giving back a use that this texture no longer
    // has.
    m_sharedSurface = false;
}

void TextureImplD3D::Release()
{
    ReleaseSharedSurface();
    // A borrowed texture's reference belongs to someone else, so only the pointers are forgotten.
    if (!m_borrowed) {
        if (m_deviceTexture)
            m_deviceTexture->Release();
        if (m_deviceVolume)
            m_deviceVolume->Release();
    }
    m_deviceTexture = nullptr;
    m_deviceVolume = nullptr;
}

ErrorCode TextureImplD3D::CreateForPixelBuffer(const PixelBuffer* picture)
{
    // A second attempt (the even-width retry) starts from nothing.
    Release();
    d3d9::Device* device = Device();
    if (!device || !picture || m_texture->dimensionCount != 2)
        return kErrDeviceCall;
    // Whatever code GetTextureFormat fails with, the caller sees kErrFormat.
    if (Renderer3D()->GetTextureFormat(m_texture->formatKind, &m_format) != kSuccess)
        return kErrFormat;
    const IntSize size = static_cast<Texture2D*>(m_texture)->size;
    // Tested before the casts to unsigned below, where -1 would turn into 4294967295.
    if (size.width <= 0 || size.height <= 0)
        return kErrDeviceCall;
    const auto width = static_cast<std::uint32_t>(size.width), height = static_cast<std::uint32_t>(size.height);

    const GPUCaps caps = m_renderer->GetCaps();
    const PixelKind kind = picture->GetPixelKind();
    const bool yuvToRgb =
        (kind == PixelKindUyvy && !caps.UyvyTextureSupport) || (kind == PixelKindYuy2 && !caps.Yuy2TextureSupport);
    if (yuvToRgb) {
        m_format = d3d9::Format::A8R8G8B8;
        const d3d9::Format code = kind == PixelKindUyvy ? d3d9::Format::UYVY : d3d9::Format::YUY2;
        // The surface is sized for the picture and not for the texture, because the whole picture
        // is copied into it before it is stretched.
        if (SharedYuvSurfaces::Acquire(device, picture->GetWidth(), picture->GetHeight(), code)) {
            m_sharedCode = code;
            m_sharedSurface = true;
            // StretchRect needs a render target as its destination, hence this usage instead of a
            // dynamic texture.
            if (device->CreateTexture(width, height, 1, d3d9::kUsageRenderTarget, m_format, d3d9::Pool::Default,
                                      &m_deviceTexture) != d3d9::kOk) {
                if (m_deviceTexture)
                    m_deviceTexture->Release();
                m_deviceTexture = nullptr;
                // Giving the use back clears m_sharedSurface, which sends the creation into the
                // block below, where the CPU converts.
                ReleaseSharedSurface();
            }
        }
    }
    if (!m_sharedSurface) {
        // The blitter leaves the fourth byte of decoded YUV at 0: in an RGB
        // format without alpha the picture samples opaque, as it does
        // through the other two routes.
        d3d9::Format rgb = d3d9::Format::Unknown;
        if (yuvToRgb && Renderer3D()->GetTextureFormat(kFormatRGB32, &rgb) == kSuccess)
            m_format = rgb;
        if (device->CreateTexture(width, height, 1, d3d9::kUsageDynamic, m_format, d3d9::Pool::Default,
                                  &m_deviceTexture) != d3d9::kOk) {
            m_deviceTexture = nullptr;
            // D3DXCreateTexture may adjust the size to what the device supports, so the real size
            // is read back: a texture of 128 columns for a request of 100 is released and reported
            // as a failure.
            if (d3d9::D3DXCreateTexture(device, width, height, 1, d3d9::kUsageDynamic, m_format, d3d9::Pool::Default,
                                        &m_deviceTexture) != d3d9::kOk) {
                m_deviceTexture = nullptr;
                return kErrDeviceCall;
            }
            d3d9::SurfaceDesc desc;
            if (m_deviceTexture->GetLevelDesc(0, &desc) != d3d9::kOk || desc.width != width || desc.height != height) {
                Release();
                return kErrDeviceCall;
            }
        }
    }
    // The device texture stays in place when this first upload fails; the next Release frees it.
    return Upload(picture);
}

ErrorCode TextureImplD3D::Upload(const PixelBuffer* picture)
{
    if (!m_deviceTexture || !picture || !picture->GetData())
        return kErrDeviceCall;
    const PixelKind kind = picture->GetPixelKind();
    // The shared route needs a picture in the very code the surface was acquired for; another kind
    // is written into the level instead.
    if (m_sharedSurface && ((kind == PixelKindUyvy && m_sharedCode == d3d9::Format::UYVY) ||
                            (kind == PixelKindYuy2 && m_sharedCode == d3d9::Format::YUY2)))
        return UploadThroughSharedSurface(picture);
    return UploadIntoLevel(picture);
}

ErrorCode TextureImplD3D::UploadThroughSharedSurface(const PixelBuffer* picture)
{
    // Get adds a reference, which has to be released on each way out of this method.
    d3d9::Surface* surface = SharedYuvSurfaces::Get(m_sharedCode);
    BlitterService* blitter = BlitterService::Get();
    if (!surface || !blitter) {
        if (surface)
            surface->Release();
        return kErrDeviceCall;
    }
    // The surface was sized for the pictures of its textures; a picture
    // that outgrew it must not be written past its end.
    ErrorCode result = kErrDeviceCall;
    d3d9::LockedRect locked;
    if (picture->GetWidth() <= static_cast<std::int32_t>(surface->GetWidth()) &&
        picture->GetHeight() <= static_cast<std::int32_t>(surface->GetHeight()) &&
        surface->LockRect(&locked, nullptr, d3d9::kLockDiscard) == d3d9::kOk) {
        if (locked.bits) {
            PixelBuffer header;
            // The header describes the locked memory with the device's pitch, which may be wider
            // than a picture row; size and kind are the picture's own.
            header.Set(picture->GetWidth(), picture->GetHeight(), locked.bits, picture->GetPixelKind(), locked.pitch,
                       false);
            blitter->Convert(picture, &header);
        }
        // The surface must be unlocked before StretchRect can read it, and a successful lock is
        // undone even if it gave no memory.
        const bool unlocked = surface->UnlockRect() == d3d9::kOk;
        d3d9::Surface* level = nullptr;
        if (locked.bits && unlocked && m_deviceTexture->GetSurfaceLevel(0, &level) == d3d9::kOk) {
            // The packed pairs end at the last even column.
            const d3d9::Rect source{0, 0, picture->GetWidth() & ~1, picture->GetHeight()};
            // The source rectangle keeps the rest of a larger shared surface out: a picture 321
            // wide is read as columns 0 to 319. The null destination means the whole level, so the
            // picture is stretched to the texture's size.
            if (Device()->StretchRect(surface, &source, level, nullptr, d3d9::TextureFilter::Point) == d3d9::kOk)
                result = kSuccess;
            level->Release();
        }
    }
    surface->Release();
    return result;
}

ErrorCode TextureImplD3D::UploadIntoLevel(const PixelBuffer* picture)
{
    BlitterService* blitter = BlitterService::Get();
    if (!blitter)
        return kErrDeviceCall;
    const IntSize size = static_cast<Texture2D*>(m_texture)->size;
    // A 32-bit picture of the texture's own size goes to the device from
    // where it lies, not first copied into the lock's memory: a movie's
    // every picture, one copy fewer on the render thread.
    if (picture->GetPixelKind() == PixelKindBgra32 && PixelKindOf(m_format) == PixelKindBgra32 &&
        picture->GetWidth() == size.width && picture->GetHeight() == size.height &&
        m_deviceTexture->WriteLevel(0, picture->GetData(), picture->GetBytesPerRow()) == d3d9::kOk)
        return kSuccess;
    // Also reached when WriteLevel fails, so that failure alone does not end the upload.
    d3d9::LockedRect locked;
    if (m_deviceTexture->LockRect(0, &locked, nullptr, d3d9::kLockDiscard) != d3d9::kOk)
        return kErrDeviceCall;
    if (!locked.bits) {
        // The lock itself succeeded, so it has to be undone before leaving.
        m_deviceTexture->UnlockRect(0);
        return kErrDeviceCall;
    }
    auto* bits = static_cast<std::uint8_t*>(locked.bits);
    if (m_format == d3d9::Format::A8L8 && picture->GetPixelKind() == PixelKindGray8) {
        // Luminance and alpha both take the alpha byte.
        const std::int32_t rows = std::min(size.height, picture->GetHeight());
        const std::int32_t columns = std::min(size.width, picture->GetWidth());
        for (std::int32_t y = 0; y < rows; ++y) {
            const std::uint8_t* source = picture->GetRow(y);
            // Rows are stepped by the lock's pitch, which may exceed two bytes per column.
            std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * locked.pitch;
            // A gray value of 200 is stored as the byte pair 200, 200.
            for (std::int32_t x = 0; x < columns; ++x)
                row[2 * x] = row[2 * x + 1] = source[x];
        }
    } else {
        PixelBuffer header, view;
        // The blitter writes straight into the locked level, converting from the picture's kind to
        // that of the device format.
        header.Set(size.width, size.height, bits, PixelKindOf(m_format), locked.pitch, false);
        blitter->Convert(FitToTexture(picture, size, &view), &header);
    }
    // A failed unlock counts as a failed upload.
    return m_deviceTexture->UnlockRect(0) == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

// Tries the device first and then D3DX with the same arguments; no picture is uploaded.
ErrorCode TextureImplD3D::CreateRenderTarget()
{
    Release();
    d3d9::Device* device = Device();
    if (!device || m_texture->dimensionCount != 2)
        return kErrDeviceCall;
    if (Renderer3D()->GetTextureFormat(m_texture->formatKind, &m_format) != kSuccess)
        return kErrFormat;
    const IntSize size = static_cast<Texture2D*>(m_texture)->size;
    const auto width = static_cast<std::uint32_t>(size.width), height = static_cast<std::uint32_t>(size.height);
    if (device->CreateTexture(width, height, 1, d3d9::kUsageRenderTarget, m_format, d3d9::Pool::Default,
                              &m_deviceTexture) == d3d9::kOk)
        return kSuccess;
    // Nulled after a failure so that Release does not later act on a pointer the failed call may
    // have left.
    m_deviceTexture = nullptr;
    if (d3d9::D3DXCreateTexture(device, width, height, 1, d3d9::kUsageRenderTarget, m_format, d3d9::Pool::Default,
                                &m_deviceTexture) == d3d9::kOk)
        return kSuccess;
    m_deviceTexture = nullptr;
    return kErrDeviceCall;
}

ErrorCode TextureImplD3D::CreateVolume(const PixelBuffer* picture)
{
    Release();
    d3d9::Device* device = Device();
    if (!device || m_texture->dimensionCount != 3)
        return kErrDeviceCall;
    const ErrorCode format = Renderer3D()->GetTextureFormat(m_texture->formatKind, &m_format);
    // Unlike the two-dimensional creation methods, this one passes the format error on unchanged.
    if (format != kSuccess)
        return format;
    const IntSize3 size = static_cast<Texture3D*>(m_texture)->size;
    // Managed textures can be locked without dynamic usage, which UploadVolume relies on.
    if (device->CreateVolumeTexture(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height),
                                    static_cast<std::uint32_t>(size.depth), 1, 0, m_format, d3d9::Pool::Managed,
                                    &m_deviceVolume) != d3d9::kOk) {
        m_deviceVolume = nullptr;
        return kErrDeviceCall;
    }
    return UploadVolume(picture);
}

// Takes the slices stacked from top to bottom in one picture: a 16x16x16 volume needs a picture of
// 16x256, and row 3 of slice 2 is picture row 2 * 16 + 3 = 35.
ErrorCode TextureImplD3D::UploadVolume(const PixelBuffer* picture)
{
    if (!m_deviceVolume || !picture || !picture->GetData() || m_texture->dimensionCount != 3)
        return kErrDeviceCall;
    const IntSize3 size = static_cast<Texture3D*>(m_texture)->size;
    // The slices must all be there: the picture is read to its last row.
    if (picture->GetWidth() != size.width || picture->GetHeight() != size.height * size.depth)
        return kErrSize;
    d3d9::LockedBox locked;
    if (m_deviceVolume->LockBox(0, &locked, nullptr, 0) != d3d9::kOk)
        return kErrDeviceCall;
    // A row never runs past the locked row, whatever the picture's kind.
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) *
                                 static_cast<std::size_t>(std::min(picture->GetBytesPerPixel(), BytesPerTexel(m_format)));
    auto* bits = static_cast<std::uint8_t*>(locked.bits);
    // The bytes are copied without conversion, so the picture must already have the device
    // format's layout. Slices and rows are placed by the lock's own pitches, which may include
    // padding; one copy of the whole block would misplace rows.
    for (std::int32_t z = 0; z < size.depth; ++z)
        for (std::int32_t y = 0; y < size.height; ++y)
            std::memcpy(bits + static_cast<std::ptrdiff_t>(z) * locked.slicePitch +
                            static_cast<std::ptrdiff_t>(y) * locked.rowPitch,
                        picture->GetRow(z * size.height + y), rowBytes);
    return m_deviceVolume->UnlockBox(0) == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

} // namespace GPU
