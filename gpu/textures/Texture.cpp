/*
 * Gives TextureImpl defaults that refuse each device operation, and makes Texture's destructor
 * tear its implementation down.
 */
#include "gpu/textures/Texture.h"

#include "platform/d3d9/Texture.h"

namespace GPU {

ErrorCode TextureImpl::Upload(const PixelBuffer*)
{
    return kErrDeviceCall;
}

ErrorCode TextureImpl::CreateForPixelBuffer(const PixelBuffer*)
{
    return kErrDeviceCall;
}

ErrorCode TextureImpl::CreateRenderTarget()
{
    return kErrDeviceCall;
}

ErrorCode TextureImpl::UploadVolume(const PixelBuffer*)
{
    return kErrDeviceCall;
}

ErrorCode TextureImpl::CreateVolume(const PixelBuffer*)
{
    return kErrDeviceCall;
}

d3d9::BaseTexture* TextureImpl::GetBaseTexture()
{
    return GetDeviceTexture();
}

Texture::~Texture()
{
    // The defaulted TextureImpl destructor does not call Release, so it must come first; a texture
    // without an implementation skips it.
    if (implementation)
        implementation->Release();
    delete implementation;
}

} // namespace GPU
