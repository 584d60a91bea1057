// The texture implementation on the Direct3D-shaped device: it chooses the
// device format, creates the device texture (dynamic, render target or
// volume) and uploads pictures into it.
//
// A packed YUV picture reaches an RGB texture in one of three ways, in this
// order of preference: a dynamic texture in the picture's own format when
// the card takes it as a texture; a render-target texture fed through the
// shared YUV surface of its code and converted by StretchRect; a dynamic
// X8R8G8B8 texture (A8R8G8B8 when the card refuses that) into which the
// blitter converts each picture on the CPU.
#pragma once

#include "gpu/textures/Texture.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {
class Device;
class VolumeTexture;
} // namespace d3d9

namespace GPU {

class RendererD3D;

class TextureImplD3D : public TextureImpl {
public:
    TextureImplD3D(Texture* texture, Renderer* renderer);
    ~TextureImplD3D() override;

    void Release() override;
    ErrorCode Upload(const PixelBuffer* picture) override;
    ErrorCode CreateForPixelBuffer(const PixelBuffer* picture) override;
    ErrorCode CreateRenderTarget() override;
    ErrorCode UploadVolume(const PixelBuffer* picture) override;
    ErrorCode CreateVolume(const PixelBuffer* picture) override;
    d3d9::Texture* GetDeviceTexture() override { return m_deviceTexture; }
    d3d9::BaseTexture* GetBaseTexture() override;

    d3d9::Format GetDeviceFormat() const { return m_format; }
    // The texture is fed through the shared YUV surface of this code.
    bool UsesSharedSurface() const { return m_sharedSurface; }
    d3d9::Format GetSharedCode() const { return m_sharedCode; }

private:
    d3d9::Device* Device() const;
    RendererD3D* Renderer3D() const;
    ErrorCode UploadThroughSharedSurface(const PixelBuffer* picture);
    ErrorCode UploadIntoLevel(const PixelBuffer* picture);
    void ReleaseSharedSurface();

    d3d9::Format m_format = d3d9::Format::Unknown;
    d3d9::Texture* m_deviceTexture = nullptr;     // owned unless borrowed
    d3d9::VolumeTexture* m_deviceVolume = nullptr;  // owned unless borrowed
    bool m_borrowed;
    bool m_sharedSurface = false;
    d3d9::Format m_sharedCode = d3d9::Format::Unknown;
};

} // namespace GPU
