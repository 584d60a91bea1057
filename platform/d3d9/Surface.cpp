#include "platform/d3d9/Surface.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/GLEnums.h"

#include <new>

namespace d3d9 {

Surface* Surface::CreateTarget(Device* device, bool holdsDevice, std::uint32_t width, std::uint32_t height,
                               Format format, std::uint32_t usage, bool withDepth, unsigned colorTexture)
{
    const GLenum internal = gl::InternalFormat(format);
    if (internal == gl::kUnknown || width == 0 || height == 0)
        return nullptr;
    Surface* surface = new (std::nothrow) Surface(device, holdsDevice);
    if (!surface)
        return nullptr;
    surface->m_desc.format = format;
    surface->m_desc.usage = usage;
    surface->m_desc.width = width;
    surface->m_desc.height = height;
    const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    if (colorTexture == 0) {
        glCreateTextures(GL_TEXTURE_2D, 1, &surface->m_colorTexture);
        glTextureStorage2D(surface->m_colorTexture, 1, internal, w, h);
        surface->m_ownsColorTexture = true;
    } else {
        surface->m_colorTexture = colorTexture;
    }
    glCreateFramebuffers(1, &surface->m_framebuffer);
    glNamedFramebufferTexture(surface->m_framebuffer, GL_COLOR_ATTACHMENT0, surface->m_colorTexture, 0);
    if (withDepth) {
        glCreateRenderbuffers(1, &surface->m_depthBuffer);
        glNamedRenderbufferStorage(surface->m_depthBuffer, GL_DEPTH_COMPONENT16, w, h);
        glNamedFramebufferRenderbuffer(surface->m_framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                       surface->m_depthBuffer);
    }
    if (glGetError() != GL_NO_ERROR ||
        glCheckNamedFramebufferStatus(surface->m_framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        surface->DestroyGL();
        surface->Release();
        return nullptr;
    }
    return surface;
}

void Surface::DestroyGL()
{
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_depthBuffer)
        glDeleteRenderbuffers(1, &m_depthBuffer);
    if (m_ownsColorTexture && m_colorTexture)
        glDeleteTextures(1, &m_colorTexture);
    m_framebuffer = m_depthBuffer = m_colorTexture = 0;
}

Result Surface::GetDesc(SurfaceDesc* desc)
{
    if (!desc)
        return kErrInvalidCall;
    *desc = m_desc;
    return kOk;
}

Result Surface::LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags)
{
    if (!locked || m_locked || !GetDevice()->Enter())
        return kErrInvalidCall;
    const int bytes = gl::BytesPerPixel(m_desc.format);
    Rect r{0, 0, static_cast<std::int32_t>(m_desc.width), static_cast<std::int32_t>(m_desc.height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return kErrInvalidCall;
        r = *rect;
    }
    const std::int32_t pitch = (r.right - r.left) * bytes;
    const std::size_t size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(r.bottom - r.top);
    if (m_lockMemory.size() < size)
        m_lockMemory.resize(size);
    // Target rows are stored top first (Direct3D's clip space), so a GL read
    // from row 0 gives Direct3D's row order.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureSubImage(m_colorTexture, 0, r.left, r.top, 0, r.right - r.left, r.bottom - r.top, 1, GL_BGRA,
                         GL_UNSIGNED_BYTE, static_cast<GLsizei>(size), m_lockMemory.data());
    if (glGetError() != GL_NO_ERROR)
        return kErrInvalidCall;
    m_locked = true;
    m_lockFlags = flags;
    m_lockRect = r;
    locked->pitch = pitch;
    locked->bits = m_lockMemory.data();
    return kOk;
}

Result Surface::UnlockRect()
{
    if (!m_locked || !GetDevice()->Enter())
        return kErrInvalidCall;
    m_locked = false;
    if (m_lockFlags & kLockReadOnly)
        return kOk;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(m_colorTexture, 0, m_lockRect.left, m_lockRect.top, m_lockRect.right - m_lockRect.left,
                        m_lockRect.bottom - m_lockRect.top, GL_BGRA, GL_UNSIGNED_BYTE, m_lockMemory.data());
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

unsigned long Surface::AddRef()
{
    return m_container ? m_container->AddRef() : Resource::AddRef();
}

unsigned long Surface::Release()
{
    return m_container ? m_container->Release() : Resource::Release();
}

void Surface::AddBinding()
{
    m_container ? m_container->AddBinding() : Resource::AddBinding();
}

void Surface::ReleaseBinding()
{
    m_container ? m_container->ReleaseBinding() : Resource::ReleaseBinding();
}

void BaseTexture::DestroyGL()
{
    if (m_name)
        glDeleteTextures(1, &m_name);
    m_name = 0;
}

} // namespace d3d9

namespace d3d9 {

Texture::Texture(Device* device) : BaseTexture(device, GL_TEXTURE_2D) {}

Texture::~Texture()
{
    delete m_level;
}

void Texture::DestroyGL()
{
    if (m_level)
        m_level->DestroyGL();
    BaseTexture::DestroyGL();
}

Result Texture::GetSurfaceLevel(std::uint32_t level, Surface** surface)
{
    if (level != 0 || !surface || !m_level)
        return kErrInvalidCall;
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

} // namespace d3d9
