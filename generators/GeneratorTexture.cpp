/*
 * Resolves, at each call and without caching, the texture to sample, so a target borrowed anew
 * each frame is picked up.
 */
#include "generators/GeneratorTexture.h"

#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/GPUResourceService.h"

GPU::Texture2D* GeneratorTexture::GetTextureToRead() const
{
    if (m_readStandIn)
        return m_readStandIn;
    if (m_texture)
        return m_texture;
    GPUResourceService* resources = GPUResourceService::PeekInstance();
    return resources ? resources->GetBlackTexture() : nullptr;
}
