/*
 * Implements volume textures as texels in memory backed by a one-level GL 3D image.
 * Device::CreateVolumeTexture checks the request, sizes the memory and allocates the image.
 * LockBox then points the caller into that memory and remembers the box and flags, from which
 * UnlockBox decides what to upload. m_locked pairs the two calls: a second lock, or an unlock
 * without a lock, is refused.
 */
#include "platform/d3d9/Volume.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/GLEnums.h"

#include <algorithm>
#include <new>

namespace d3d9 {

VolumeTexture::VolumeTexture(Device* device) : BaseTexture(device, GL_TEXTURE_3D) {}

Result VolumeTexture::GetLevelDesc(std::uint32_t level, VolumeDesc* desc)
{
    if (level != 0 || !desc)
        return kErrInvalidCall;
    *desc = m_desc;
    return kOk;
}

Result VolumeTexture::LockBox(std::uint32_t level, LockedBox* locked, const Box* box, std::uint32_t flags)
{
    if (level != 0 || !locked || m_locked || !GetDevice()->Enter())
        return kErrInvalidCall;
    // The far edges are exclusive, so right may equal the width; an empty or inverted box is
    // refused below.
    Box b{0, 0, m_desc.width, m_desc.height, 0, m_desc.depth};
    if (box) {
        if (box->left >= box->right || box->top >= box->bottom || box->front >= box->back ||
            box->right > m_desc.width || box->bottom > m_desc.height || box->back > m_desc.depth)
            return kErrInvalidCall;
        b = *box;
    }
    // State changes only after the checks have passed, so a refused box leaves the texture
    // unlocked.
    m_locked = true;
    m_lockFlags = flags;
    m_lockBox = b;
    const int bytes = gl::BytesPerPixel(m_desc.format);
    locked->rowPitch = m_rowPitch;
    locked->slicePitch = m_slicePitch;
    // With 4-byte texels, rowPitch 32 and slicePitch 128, a box at front 1, top 2, left 3 starts
    // at byte 128 + 64 + 12 = 204.
    locked->bits = m_memory.data() + static_cast<std::size_t>(b.front) * m_slicePitch +
                   static_cast<std::size_t>(b.top) * m_rowPitch + static_cast<std::size_t>(b.left) * bytes;
    return kOk;
}

Result VolumeTexture::UnlockBox(std::uint32_t level)
{
    if (level != 0 || !m_locked || !GetDevice()->Enter())
        return kErrInvalidCall;
    // Cleared before the upload, so the texture is unlocked even when GL reports an error.
    m_locked = false;
    if (m_lockFlags & kLockReadOnly)
        return kOk;
    const Format format = m_desc.format;
    const int bytes = gl::BytesPerPixel(format);
    const Box& b = m_lockBox;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, not bytes: a pitch of 32 with 4-byte texels gives 8.
    // Together with the image height it lets GL step over texels outside the box.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_rowPitch / bytes);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(m_desc.height));
    glTextureSubImage3D(m_name, 0, static_cast<GLint>(b.left), static_cast<GLint>(b.top), static_cast<GLint>(b.front),
                        static_cast<GLsizei>(b.right - b.left), static_cast<GLsizei>(b.bottom - b.top),
                        static_cast<GLsizei>(b.back - b.front), gl::TransferFormat(format), GL_UNSIGNED_BYTE,
                        m_memory.data() + static_cast<std::size_t>(b.front) * m_slicePitch +
                            static_cast<std::size_t>(b.top) * m_rowPitch + static_cast<std::size_t>(b.left) * bytes);
    // Pixel-store settings belong to the context, so leaving them set would skew later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

Result Device::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                                   std::uint32_t usage, Format format, Pool pool, VolumeTexture** volume)
{
    if (!volume || !Enter() || width == 0 || height == 0 || depth == 0 || levels > 1 || usage != 0 ||
        pool != Pool::Managed)
        return kErrInvalidCall;
    *volume = nullptr;
    if (gl::InternalFormat(format) == gl::kUnknown || gl::IsYuv(format) || format == Format::D16 ||
        !(m_caps.textureCaps & kTextureCapsVolumeMap))
        return kErrInvalidCall;
    const std::uint32_t extent = m_caps.maxVolumeExtent;
    const test::CapabilityProfile& p = m_controls.profile;
    if (width > extent || height > extent || depth > extent ||
        std::find(p.refusedFormats.begin(), p.refusedFormats.end(), format) != p.refusedFormats.end())
        return kErrOutOfVideoMemory;
    // *volume is already null here, and is set only once memory and image both exist.
    VolumeTexture* created = new (std::nothrow) VolumeTexture(this);
    if (!created)
        return kErrOutOfMemory;
    created->m_desc = VolumeDesc{format, usage, pool, width, height, depth};
    created->m_rowPitch = gl::LockPitch(format, width);
    created->m_slicePitch = created->m_rowPitch * static_cast<std::int32_t>(height);
    try {
        // Widened before multiplying by depth, so the total size is computed in size_t.
        created->m_memory.resize(static_cast<std::size_t>(created->m_slicePitch) * depth);
    } catch (const std::bad_alloc&) {
        created->Release();
        return kErrOutOfMemory;
    }
    glCreateTextures(GL_TEXTURE_3D, 1, &created->m_name);
    glTextureStorage3D(created->m_name, 1, gl::InternalFormat(format), static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height), static_cast<GLsizei>(depth));
    gl::ApplySwizzle(created->m_name, format);
    // One check covers creation, storage and swizzle.
    if (glGetError() != GL_NO_ERROR) {
        created->Release();
        return kErrOutOfVideoMemory;
    }
    *volume = created;
    return kOk;
}

} // namespace d3d9
