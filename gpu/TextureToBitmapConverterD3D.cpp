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
    if (device->CreateTexture(width, height, 1, 0, d3d9::Format::X8R8G8B8, d3d9::Pool::SystemMemory,
                              &m_systemMemory) != d3d9::kOk) {
        m_systemMemory = nullptr;
        SetError(kErrCreation);
        return;
    }
    // System memory stays where it is for the texture's life, so one
    // description serves every conversion.
    d3d9::LockedRect locked;
    picture = PixelBuffer::CreateEmpty();
    if (!picture || m_systemMemory->LockRect(0, &locked, nullptr, d3d9::kLockReadOnly) != d3d9::kOk) {
        SetError(kErrCreation);
        return;
    }
    picture->Set(size.width, size.height, locked.bits, PixelKindBgra32, locked.pitch, false);
    m_systemMemory->UnlockRect(0);
}

TextureToBitmapConverterD3D::~TextureToBitmapConverterD3D()
{
    if (m_target)
        m_target->Release();
    if (m_systemMemory)
        m_systemMemory->Release();
}

ErrorCode TextureToBitmapConverterD3D::Convert(Texture2D* texture, PixelBuffer** out)
{
    if (!texture || texture->renderer != renderer)
        return kErrOtherRenderer;
    if (errorFlag)
        return kErrDeviceCall;
    d3d9::Device* device = static_cast<RendererD3D*>(renderer)->GetDevice();
    d3d9::Texture* deviceTexture = texture->implementation ? texture->implementation->GetDeviceTexture() : nullptr;
    if (!deviceTexture)
        return kErrDeviceCall;
    d3d9::Surface* level = nullptr;
    d3d9::Surface* memoryLevel = nullptr;
    d3d9::Result result = deviceTexture->GetSurfaceLevel(0, &level);
    if (result == d3d9::kOk)
        result = m_systemMemory->GetSurfaceLevel(0, &memoryLevel);
    if (result == d3d9::kOk)
        result = device->StretchRect(level, nullptr, m_target, nullptr, d3d9::TextureFilter::None);
    if (result == d3d9::kOk)
        result = device->GetRenderTargetData(m_target, memoryLevel);
    if (level)
        level->Release();
    if (memoryLevel)
        memoryLevel->Release();
    if (result == d3d9::kErrDeviceLost) {
        TraceDebug(L"D3D Device is lost. The display will be reinitialized.");
        return kErrDeviceLost;
    }
    if (result != d3d9::kOk)
        return kErrDeviceCall;
    if (out)
        *out = picture;
    return kSuccess;
}

TextureToBitmapConverter* CreateTextureToBitmapConverter(Renderer* renderer, IntSize size)
{
    return new (std::nothrow) TextureToBitmapConverterD3D(renderer, size);
}

} // namespace GPU
