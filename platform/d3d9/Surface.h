// A two-dimensional image of a device: the back buffer, a render-target
// surface, an off-screen plain surface (RGB or packed YUV), or a level of a
// texture. Render targets draw through their own framebuffer, with a D16
// depth buffer when they have depth.
//
// Locks: memory of the surface's own, top row first, rows `pitch` bytes
// apart (the pitch is rounded up and may exceed width x bytes). A lock of
// the default pool reads the image unless it discards; unlocking writes it
// back unless the lock was read-only. A system-memory surface has no GL
// image: its memory is the image, it stays at the same address for the
// surface's life, and locks hand it out directly. That memory is a pack
// buffer mapped for the surface's life, so that GetRenderTargetData brings
// a render target into it without the caller waiting: a lock waits for the
// read-back started last (see Device::GetRenderTargetData). X8R8G8B8 reads
// alpha as 255. Memory order is B, G, R, A; UYVY and YUY2 are their bytes as
// given.
#pragma once

#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/Types.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

class Surface : public Resource {
public:
    // A texture's level shares the texture's count.
    unsigned long AddRef() override;
    unsigned long Release() override;
    void AddBinding() override;
    void ReleaseBinding() override;
    Result GetDesc(SurfaceDesc* desc);
    // rect null locks the whole surface; a rectangle of a YUV surface must
    // start on an even column.
    Result LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags);
    Result UnlockRect();

    // Layer extras.
    // Writes the whole image of a default-pool RGB surface from memory in its
    // own format (top row first, rows `pitch` bytes apart), as a discarding
    // lock, a copy into the lock's memory and the unlock would, without that
    // copy. The memory is read before the call returns.
    Result WriteWhole(const void* bits, std::int32_t pitch);
    unsigned GetFramebuffer() const { return m_framebuffer; }
    // The GL texture holding the image (packed bytes for YUV), 0 in system memory.
    unsigned GetColorTexture() const { return m_colorTexture; }
    bool HasDepth() const { return m_depthBuffer != 0; }
    std::uint32_t GetWidth() const { return m_desc.width; }
    std::uint32_t GetHeight() const { return m_desc.height; }
    Format GetFormat() const { return m_desc.format; }
    Pool GetPool() const { return m_desc.pool; }

    // A render-target surface with a colour texture of its own (colorTexture
    // 0) or on a texture's level; null when GL refuses. Needs the device's
    // context current.
    static Surface* CreateTarget(Device* device, bool holdsDevice, std::uint32_t width, std::uint32_t height,
                                 Format format, std::uint32_t usage, bool withDepth, unsigned colorTexture);
    // An image without a framebuffer: a GL texture of its own in the default
    // pool, memory only in the system-memory pool. Null when GL refuses.
    static Surface* CreatePlain(Device* device, bool holdsDevice, std::uint32_t width, std::uint32_t height,
                                Format format, std::uint32_t usage, Pool pool);

private:
    friend class Device;
    friend class Texture;
    Surface(Device* device, bool holdsDevice) : Resource(device, holdsDevice) {}
    void DestroyGL() override;
    bool AllocateMemory();
    // Writes rectangle r of the image from `first`, its top-left texel, rows
    // `pitch` bytes apart; a discarding write of the whole level may go to
    // the texture's spare image.
    Result WriteImage(const std::uint8_t* first, std::int32_t pitch, const Rect& r, bool discard);
    // A system-memory surface's memory: its pack buffer, mapped.
    bool MapPackBuffer(std::size_t size);
    // Waits for the read-back into this system-memory surface to land.
    bool WaitForReadBack();

    // The texture whose level this is (not held), or null.
    Texture* m_container = nullptr;

    SurfaceDesc m_desc;
    unsigned m_framebuffer = 0;
    unsigned m_colorTexture = 0;
    bool m_ownsColorTexture = false;
    unsigned m_depthBuffer = 0;
    std::vector<std::uint8_t> m_memory;  // the locks' memory, but in system memory
    std::uint8_t* m_bytes = nullptr;     // where the locks' memory lies
    std::size_t m_size = 0;              // its bytes
    unsigned m_packBuffer = 0;           // system memory: the buffer mapped at m_bytes
    // System memory: the pack of a read-back into the buffer, until it has
    // landed (a GLsync); null when none is under way.
    void* m_packFence = nullptr;
    bool m_readPending = false;          // system memory: a read-back into it is yet to be packed
    int m_readsFrom = 0;                 // read-backs from this render target yet to be packed
    std::int32_t m_pitch = 0;
    bool m_locked = false;
    std::uint32_t m_lockFlags = 0;
    Rect m_lockRect;
};

} // namespace d3d9
