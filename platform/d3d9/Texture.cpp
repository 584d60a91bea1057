/*
 * Fronts a single surface as level 0, forwarding locks and writes to it and refusing other levels.
 * The surface calls back during a write: ImageForDiscardingWrite picks the target, SwapImages
 * makes a filled spare current, and OnLevelWritten finishes the update.
 */
#include "platform/d3d9/Texture.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/GLEnums.h"
#include "platform/d3d9/Surface.h"

#include <utility>

namespace d3d9 {

void BaseTexture::DestroyGL()
{
    if (m_name)
        glDeleteTextures(1, &m_name);
    m_name = 0;
}

Texture::Texture(Device* device) : BaseTexture(device, GL_TEXTURE_2D) {}

Texture::~Texture()
{
    // Deleted directly, because the level's Release would go to this texture's own count.
    delete m_level;
}

void Texture::DestroyGL()
{
    if (m_level)
        m_level->DestroyGL();
    if (m_spareName)
        glDeleteTextures(1, &m_spareName);
    m_spareName = 0;
    BaseTexture::DestroyGL();
}

unsigned Texture::ImageForDiscardingWrite()
{
    const SurfaceDesc& desc = m_level->m_desc;
    const unsigned current = m_level->m_colorTexture;
    // The first write fills the current image. A level whose image is not m_name keeps its texels
    // elsewhere, so swapping names would not exchange them.
    if (!m_written || !m_name || current != m_name || !(desc.usage & kUsageDynamic) || gl::IsYuv(desc.format))
        return current;
    if (!m_spareName) {
        m_spareName = gl::CreateTexture2D(desc.format, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height));
        // Without a spare, the write falls back to the current image.
        if (glGetError() != GL_NO_ERROR && m_spareName) {
            glDeleteTextures(1, &m_spareName);
            m_spareName = 0;
        }
    }
    return m_spareName ? m_spareName : current;
}

void Texture::SwapImages()
{
    std::swap(m_name, m_spareName);
    // The level must follow the swap: with names 5 and 9, 9 is now sampled and locked, and 5 is
    // the next spare.
    m_level->m_colorTexture = m_name;
}

Result Texture::GetSurfaceLevel(std::uint32_t level, Surface** surface)
{
    if (level != 0 || !surface || !m_level)
        return kErrInvalidCall;
    // The caller's Release on the level drops this same count.
    AddRef();
    *surface = m_level;
    return kOk;
}

Result Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc)
{
    if (level != 0 || !m_level)
        return kErrInvalidCall;
    return m_level->GetDesc(desc);
}

Result Texture::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t flags)
{
    if (level != 0 || !m_level)
        return kErrInvalidCall;
    return m_level->LockRect(locked, rect, flags);
}

Result Texture::UnlockRect(std::uint32_t level)
{
    if (level != 0 || !m_level)
        return kErrInvalidCall;
    return m_level->UnlockRect();
}

Result Texture::WriteLevel(std::uint32_t level, const void* bits, std::int32_t pitch)
{
    if (level != 0 || !m_level)
        return kErrInvalidCall;
    return m_level->WriteWhole(bits, pitch);
}

Result Texture::OnLevelWritten()
{
    m_written = true;
    // Only packed YUV levels keep their bytes apart from what stages sample.
    if (!gl::IsYuv(m_level->GetFormat()) || !m_name)
        return kOk;
    return GetDevice()->ConvertYuv(m_level, m_name);
}

} // namespace d3d9
