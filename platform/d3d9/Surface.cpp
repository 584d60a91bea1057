/*
 * Creates images held in GL textures or in persistently mapped buffers, and moves texels between
 * them and CPU memory. LockRect readies that memory, reads the texture into it unless the lock
 * discards, and records the rectangle; UnlockRect sends the same rectangle back through
 * WriteImage, which WriteWhole also uses with the caller's memory. Lock and unlock share m_locked,
 * m_lockRect and m_lockFlags, so an unlock fails without a lock before it. A system-memory surface
 * does neither transfer and waits for an unfinished read-back instead. With a container, reference
 * counting goes to the container and a write may land in its spare image.
 */
#include "platform/d3d9/Surface.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/GLEnums.h"

#include <cstring>
#include <new>

namespace d3d9 {

Surface* Surface::CreateTarget(Device* device, bool holdsDevice, std::uint32_t width, std::uint32_t height,
                               Format format, std::uint32_t usage, bool withDepth, unsigned colorTexture)
{
    const GLenum internal = gl::InternalFormat(format);
    if (internal == gl::kUnknown || gl::IsYuv(format) || width == 0 || height == 0)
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
        surface->m_colorTexture = gl::CreateTexture2D(format, w, h);
        // DestroyGL deletes only a texture made here; one passed in stays with its owner.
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
    // GL keeps an error until asked, so one check covers the calls above. An incomplete
    // framebuffer is not a GL error, hence the separate status query.
    if (!surface->m_colorTexture || glGetError() != GL_NO_ERROR ||
        glCheckNamedFramebufferStatus(surface->m_framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        surface->DestroyGL();
        surface->Release();
        return nullptr;
    }
    if (format == Format::X8R8G8B8) {
        // The texels keep an alpha; the device never writes it on such a
        // target (see Device::ApplyColorMask), so blending and reads see 1.
        GLboolean mask[4] = {};
        // Clears obey the colour mask, so with alpha writes off the clear would leave alpha
        // undefined. The mask is context state, so the previous one is put back.
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const GLfloat opaque[4] = {0, 0, 0, 1};
        glClearNamedFramebufferfv(surface->m_framebuffer, GL_COLOR, 0, opaque);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    return surface;
}

Surface* Surface::CreatePlain(Device* device, bool holdsDevice, std::uint32_t width, std::uint32_t height,
                              Format format, std::uint32_t usage, Pool pool)
{
    const GLenum internal = gl::InternalFormat(format);
    if (internal == gl::kUnknown || width == 0 || height == 0)
        return nullptr;
    Surface* surface = new (std::nothrow) Surface(device, holdsDevice);
    if (!surface)
        return nullptr;
    surface->m_desc.format = format;
    surface->m_desc.usage = usage;
    surface->m_desc.pool = pool;
    surface->m_desc.width = width;
    surface->m_desc.height = height;
    if (pool == Pool::SystemMemory) {
        // The memory is the image and never moves.
        if (!surface->AllocateMemory()) {
            surface->Release();
            return nullptr;
        }
        return surface;
    }
    // A packed YUV texel covers two pixels, so its texture is narrower than the surface.
    surface->m_colorTexture =
        gl::CreateTexture2D(format, static_cast<GLsizei>(gl::TexelWidth(format, width)), static_cast<GLsizei>(height));
    surface->m_ownsColorTexture = true;
    if (!surface->m_colorTexture) {
        surface->DestroyGL();
        surface->Release();
        return nullptr;
    }
    return surface;
}

bool Surface::AllocateMemory()
{
    m_pitch = gl::LockPitch(m_desc.format, m_desc.width);
    // Widened before multiplying, so that a large image does not overflow 32 bits.
    const std::size_t size = static_cast<std::size_t>(m_pitch) * m_desc.height;
    // The description does not change between locks, so after the first success this returns early
    // and m_bytes stays where it is.
    if (m_size >= size)
        return true;
    if (m_desc.pool == Pool::SystemMemory)
        return MapPackBuffer(size);
    try {
        m_memory.resize(size);
    } catch (const std::bad_alloc&) {
        // m_bytes and m_size are still untouched, so a later lock can try again.
        return false;
    }
    m_bytes = m_memory.data();
    m_size = size;
    return true;
}

bool Surface::MapPackBuffer(std::size_t size)
{
    // Coherent: once the pack's fence has signalled, the bytes are there to
    // read, with no call between.
    constexpr GLbitfield kAccess = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glCreateBuffers(1, &m_packBuffer);
    // The persistent bit lets GL write into the buffer while it stays mapped; without it, a pack
    // into a mapped buffer is an error.
    glNamedBufferStorage(m_packBuffer, static_cast<GLsizeiptr>(size), nullptr, kAccess);
    void* mapped = glMapNamedBufferRange(m_packBuffer, 0, static_cast<GLsizeiptr>(size), kAccess);
    if (!mapped || glGetError() != GL_NO_ERROR) {
        // The buffer's name exists even when mapping failed, so it is deleted here. m_size stays
        // 0, which makes the next lock try again.
        DestroyGL();
        return false;
    }
    // New storage has undefined contents; a lock before any read-back sees zeros.
    std::memset(mapped, 0, size);
    m_bytes = static_cast<std::uint8_t*>(mapped);
    m_size = size;
    return true;
}

bool Surface::WaitForReadBack()
{
    // A read-back not yet packed must be packed before the fence is looked at, or the lock would
    // hand out the older bytes.
    if (m_readPending)
        GetDevice()->PackReadInto(this);
    if (!m_packFence)
        return true;
    const bool landed = Device::WaitForFence(m_packFence);
    // The fence goes whether or not the wait succeeded, so a failure is reported to this lock and
    // the next one does not wait on it again.
    glDeleteSync(static_cast<GLsync>(m_packFence));
    m_packFence = nullptr;
    return landed;
}

// Zeroes each name after deleting it, so a second call does nothing. Needs the context current.
void Surface::DestroyGL()
{
    if (m_packFence)
        glDeleteSync(static_cast<GLsync>(m_packFence));
    m_packFence = nullptr;
    if (m_packBuffer) {
        glUnmapNamedBuffer(m_packBuffer);
        glDeleteBuffers(1, &m_packBuffer);
        // Unmapping invalidates the pointer; a size of 0 makes AllocateMemory map a new buffer
        // rather than accept the old address.
        m_bytes = nullptr;
        m_size = 0;
    }
    m_packBuffer = 0;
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
    const Format format = m_desc.format;
    Rect r{0, 0, static_cast<std::int32_t>(m_desc.width), static_cast<std::int32_t>(m_desc.height)};
    if (rect) {
        // The right and bottom edges are exclusive, so an empty rectangle is refused. An odd left
        // edge would start in the middle of a YUV texel.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom || (gl::IsYuv(format) && (rect->left & 1)))
            return kErrInvalidCall;
        r = *rect;
    }
    if (!AllocateMemory())
        return kErrOutOfMemory;
    if (m_desc.pool == Pool::SystemMemory && !WaitForReadBack())
        return kErrInvalidCall;
    const int texelBytes = gl::BytesPerTexel(format);
    // Columns become texels: a YUV rectangle with left 4, right 10 and top 2 has texelLeft 2 and 5
    // - 2 = 3 texels, and starts at 2 * m_pitch + 2 * texelBytes.
    const std::int32_t texelLeft = gl::IsYuv(format) ? r.left / 2 : r.left;
    const std::int32_t texels = static_cast<std::int32_t>(gl::TexelWidth(format, static_cast<std::uint32_t>(r.right))) - texelLeft;
    std::uint8_t* first = m_bytes + static_cast<std::size_t>(r.top) * m_pitch + texelLeft * texelBytes;
    if (m_colorTexture && !(flags & kLockDiscard)) {
        // Rows are stored top first (Direct3D's clip space), so a GL read
        // from row 0 gives Direct3D's row order.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The row length counts texels, not bytes. It places the rows of a narrow rectangle a full
        // pitch apart, where the caller expects them.
        glPixelStorei(GL_PACK_ROW_LENGTH, m_pitch / texelBytes);
        glGetTextureSubImage(m_colorTexture, 0, texelLeft, r.top, 0, texels, r.bottom - r.top, 1,
                             gl::TransferFormat(format), GL_UNSIGNED_BYTE,
                             static_cast<GLsizei>(m_size - static_cast<std::size_t>(first - m_bytes)), first);
        // Pack state belongs to the context and would skew later reads.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        if (glGetError() != GL_NO_ERROR)
            return kErrInvalidCall;
    }
    // Recorded only after the last failure exit, so a refused lock leaves the surface unlocked.
    m_locked = true;
    m_lockFlags = flags;
    m_lockRect = r;
    locked->pitch = m_pitch;
    locked->bits = first;
    return kOk;
}

Result Surface::UnlockRect()
{
    if (!m_locked || !GetDevice()->Enter())
        return kErrInvalidCall;
    // Cleared before the upload, so the lock ends even if the upload fails.
    m_locked = false;
    if ((m_lockFlags & kLockReadOnly) || !m_colorTexture)
        return kOk;
    const Rect& r = m_lockRect;
    // Must match LockRect's arithmetic, so that the upload starts at the address the caller was
    // given.
    const std::int32_t texelLeft = gl::IsYuv(m_desc.format) ? r.left / 2 : r.left;
    const std::uint8_t* first =
        m_bytes + static_cast<std::size_t>(r.top) * m_pitch + texelLeft * gl::BytesPerTexel(m_desc.format);
    return WriteImage(first, m_pitch, r, (m_lockFlags & kLockDiscard) != 0);
}

Result Surface::WriteWhole(const void* bits, std::int32_t pitch)
{
    const Format format = m_desc.format;
    const int texelBytes = gl::BytesPerTexel(format);
    // The pitch must be a whole number of texels because GL takes the row length in texels. With
    // 4-byte texels and width 100, 400 and 416 pass, 402 is not a multiple, and 396 holds only 99
    // texels.
    if (!bits || m_locked || !m_colorTexture || gl::IsYuv(format) || !GetDevice()->Enter() || pitch <= 0 ||
        pitch % texelBytes != 0 || static_cast<std::uint32_t>(pitch / texelBytes) < m_desc.width)
        return kErrInvalidCall;
    const Rect whole{0, 0, static_cast<std::int32_t>(m_desc.width), static_cast<std::int32_t>(m_desc.height)};
    return WriteImage(static_cast<const std::uint8_t*>(bits), pitch, whole, true);
}

Result Surface::WriteImage(const std::uint8_t* first, std::int32_t pitch, const Rect& r, bool discard)
{
    const Format format = m_desc.format;
    const int texelBytes = gl::BytesPerTexel(format);
    const std::int32_t texelLeft = gl::IsYuv(format) ? r.left / 2 : r.left;
    const std::int32_t texels = static_cast<std::int32_t>(gl::TexelWidth(format, static_cast<std::uint32_t>(r.right))) - texelLeft;
    const bool whole = r.left == 0 && r.top == 0 && r.right == static_cast<std::int32_t>(m_desc.width) &&
                       r.bottom == static_cast<std::int32_t>(m_desc.height);
    // A read-back from this target still to be packed must see it as it was.
    if (m_readsFrom)
        GetDevice()->PackReadsFrom(this);
    // The spare image does not hold the current picture, so only a write that replaces every texel
    // may go there; a partial one would leave old texels around it.
    const unsigned image = m_container && whole && discard ? m_container->ImageForDiscardingWrite() : m_colorTexture;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / texelBytes);
    glTextureSubImage2D(image, 0, texelLeft, r.top, texels, r.bottom - r.top, gl::TransferFormat(format),
                        GL_UNSIGNED_BYTE, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (glGetError() != GL_NO_ERROR)
        return kErrInvalidCall;
    ++GetDevice()->m_work.uploads;
    // Swapped only after the upload succeeded, so a failed one leaves the current picture in
    // place.
    if (image != m_colorTexture)
        m_container->SwapImages();
    // The container may still have to convert the level, and its result becomes the write's.
    return m_container ? m_container->OnLevelWritten() : kOk;
}

unsigned long Surface::AddRef()
{
    // A reference to the level keeps the whole texture alive, as both use one count.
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

} // namespace d3d9
