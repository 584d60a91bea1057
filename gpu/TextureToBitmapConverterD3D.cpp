/*
 * Copies a texture from the card into system memory and hands it out as a picture header that
 * points straight at that memory. A texture already of the right size and format is read directly;
 * others are first stretched into an intermediate render target. Because the pixels belong to the
 * converter's own system-memory textures, a picture is valid only while the converter lives and
 * until its next conversion.
 */
#include "gpu/TextureToBitmapConverterD3D.h"

#include "core/PixelBuffer.h"
#include "core/Trace.h"
#include "gpu/RendererD3D.h"
#include "gpu/Texture.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"

#include <new>

namespace GPU {

TextureToBitmapConverter::~TextureToBitmapConverter()
{
    // Done in this file because delete needs the complete PixelBuffer type, which the header only
    // declares.
    delete picture;
}

TextureToBitmapConverterD3D::TextureToBitmapConverterD3D(Renderer* owner, IntSize pictureSize)
    : TextureToBitmapConverter(owner, pictureSize)
{
    d3d9::Device* device = owner ? static_cast<RendererD3D*>(owner)->GetDevice() : nullptr;
    if (!device || size.width <= 0 || size.height <= 0) {
        SetError(kErrCreation);
        return;
    }
    const auto width = static_cast<std::uint32_t>(size.width), height = static_cast<std::uint32_t>(size.height);
    if (device->CreateRenderTarget(width, height, d3d9::Format::X8R8G8B8, 0, true, &m_target) != d3d9::kOk) {
        m_target = nullptr;
        SetError(kErrCreation);
        return;
    }
    picture = PixelBuffer::CreateEmpty();
    // The memory is created and described now, so a shortage shows as a creation error rather than
    // at the first conversion. The picture must exist first, since Describe writes into it.
    d3d9::Texture* memory = picture ? SystemMemory(d3d9::Format::X8R8G8B8) : nullptr;
    if (!memory || Describe(memory) != d3d9::kOk)
        SetError(kErrCreation);
}

TextureToBitmapConverterD3D::~TextureToBitmapConverterD3D()
{
    if (m_target)
        m_target->Release();
    if (m_systemMemory)
        m_systemMemory->Release();
    if (m_alphaMemory)
        m_alphaMemory->Release();
}

// Returns the cached texture for the format, creating it on first use; the alpha one therefore
// costs nothing until a texture needs it. Anything other than A8R8G8B8 shares one slot, so callers
// should ask only for that format or X8R8G8B8.
d3d9::Texture* TextureToBitmapConverterD3D::SystemMemory(d3d9::Format format)
{
    // A reference to the member itself, so the texture created below is cached by the same
    // assignment.
    d3d9::Texture*& memory = format == d3d9::Format::A8R8G8B8 ? m_alphaMemory : m_systemMemory;
    if (memory)
        return memory;
    d3d9::Device* device = static_cast<RendererD3D*>(renderer)->GetDevice();
    if (device->CreateTexture(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height), 1, 0,
                              format, d3d9::Pool::SystemMemory, &memory) != d3d9::kOk)
        memory = nullptr;
    return memory;
}

d3d9::Result TextureToBitmapConverterD3D::Describe(d3d9::Texture* memory)
{
    // System memory stays where it is for the texture's life: the lock only
    // tells where the level lies.
    d3d9::LockedRect locked;
    const d3d9::Result result = memory->LockRect(0, &locked, nullptr, d3d9::kLockReadOnly);
    if (result != d3d9::kOk)
        return result;
    // The row length comes from the lock because a driver may pad rows: 100 pixels take 400 bytes,
    // but the pitch can be larger.
    picture->Set(size.width, size.height, locked.bits, PixelKindBgra32, locked.pitch, false);
    memory->UnlockRect(0);
    return d3d9::kOk;
}

d3d9::Result TextureToBitmapConverterD3D::ReadInto(d3d9::Surface* renderTarget, d3d9::Texture* memory)
{
    d3d9::Device* device = static_cast<RendererD3D*>(renderer)->GetDevice();
    d3d9::Surface* memoryLevel = nullptr;
    d3d9::Result result = memory->GetSurfaceLevel(0, &memoryLevel);
    if (result == d3d9::kOk)
        result = device->GetRenderTargetData(renderTarget, memoryLevel);
    // GetSurfaceLevel added a reference, which has to be dropped even when the copy failed.
    if (memoryLevel)
        memoryLevel->Release();
    // Described again after each copy, because the previous conversion may have left the picture
    // pointing at the other memory texture.
    return result == d3d9::kOk ? Describe(memory) : result;
}

ErrorCode TextureToBitmapConverterD3D::Convert(Texture2D* texture, PixelBuffer** out)
{
    if (!texture || texture->renderer != renderer)
        return kErrOtherRenderer;
    // A converter in error may lack its target, memory or picture, all used below without further
    // tests.
    if (errorFlag)
        return kErrDeviceCall;
    d3d9::Device* device = static_cast<RendererD3D*>(renderer)->GetDevice();
    d3d9::Texture* deviceTexture = texture->implementation ? texture->implementation->GetDeviceTexture() : nullptr;
    if (!deviceTexture)
        return kErrDeviceCall;
    d3d9::Surface* level = nullptr;
    d3d9::Result result = deviceTexture->GetSurfaceLevel(0, &level);
    if (result == d3d9::kOk) {
        const d3d9::Format format = level->GetFormat();
        // GetRenderTargetData neither scales nor converts, so the direct path needs an exact
        // match. For a 320 by 180 picture, a 320 by 180 level in either format can qualify, while
        // a 640 by 360 one is stretched first.
        const bool straight = level->GetFramebuffer() && level->GetWidth() == static_cast<std::uint32_t>(size.width) &&
                              level->GetHeight() == static_cast<std::uint32_t>(size.height) &&
                              (format == d3d9::Format::X8R8G8B8 || format == d3d9::Format::A8R8G8B8);
        d3d9::Texture* memory = straight ? SystemMemory(format) : nullptr;
        // Memory is also null when the matching texture could not be created; the stretched path
        // then still delivers the picture.
        if (memory) {
            result = ReadInto(level, memory);
        } else {
            result = device->StretchRect(level, nullptr, m_target, nullptr, d3d9::TextureFilter::None);
            if (result == d3d9::kOk)
                result = ReadInto(m_target, m_systemMemory);
        }
    }
    if (level)
        level->Release();
    // Kept apart from other failures so the caller can tell that the device has to be set up
    // again.
    if (result == d3d9::kErrDeviceLost) {
        TraceDebug(L"D3D Device is lost. The display will be reinitialized.");
        return kErrDeviceLost;
    }
    if (result != d3d9::kOk)
        return kErrDeviceCall;
    // Written only on success, and a caller that passes null still gets the conversion done.
    if (out)
        *out = picture;
    return kSuccess;
}

TextureToBitmapConverter* CreateTextureToBitmapConverter(Renderer* renderer, IntSize size)
{
    // Gives null when the allocation itself fails, so callers test for that before reading the
    // error flag.
    return new (std::nothrow) TextureToBitmapConverterD3D(renderer, size);
}

} // namespace GPU
