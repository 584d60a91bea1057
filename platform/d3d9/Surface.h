// A two-dimensional image of a device that can be a render target: the back
// buffer, or a level of a render-target texture. It draws through its own
// framebuffer with a D16 depth buffer when it has depth.
//
// Locks read the image into memory of the surface's own, top row first,
// rows `pitch` bytes apart; unlocking writes it back unless the lock was
// read-only. X8R8G8B8 reads alpha as 255. Memory order is B, G, R, A.
#pragma once

#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Types.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

class Texture;

class Surface : public Resource {
public:
    // A texture's level shares the texture's count.
    unsigned long AddRef() override;
    unsigned long Release() override;
    void AddBinding() override;
    void ReleaseBinding() override;
    Result GetDesc(SurfaceDesc* desc);
    // rect null locks the whole surface.
    Result LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags);
    Result UnlockRect();

    // Layer extras.
    unsigned GetFramebuffer() const { return m_framebuffer; }
    unsigned GetColorTexture() const { return m_colorTexture; }
    bool HasDepth() const { return m_depthBuffer != 0; }
    std::uint32_t GetWidth() const { return m_desc.width; }
    std::uint32_t GetHeight() const { return m_desc.height; }

    // A render-target surface with a colour texture of its own (colorTexture
    // 0) or on a texture's level; null when GL refuses. Needs the device's
    // context current.
    static Surface* CreateTarget(Device* device, bool holdsDevice, std::uint32_t width, std::uint32_t height,
                                 Format format, std::uint32_t usage, bool withDepth, unsigned colorTexture);

private:
    friend class Device;
    friend class Texture;
    Surface(Device* device, bool holdsDevice) : Resource(device, holdsDevice) {}
    void DestroyGL() override;

    Resource* m_container = nullptr;

    SurfaceDesc m_desc;
    unsigned m_framebuffer = 0;
    unsigned m_colorTexture = 0;
    bool m_ownsColorTexture = false;
    unsigned m_depthBuffer = 0;
    std::vector<std::uint8_t> m_lockMemory;
    bool m_locked = false;
    std::uint32_t m_lockFlags = 0;
    Rect m_lockRect;
};

// Base of the textures that stages sample.
class BaseTexture : public Resource {
public:
    unsigned GetGLName() const { return m_name; }
    unsigned GetGLTarget() const { return m_target; }

protected:
    BaseTexture(Device* device, unsigned target) : Resource(device, true), m_target(target) {}
    void DestroyGL() override;

    unsigned m_target;
    unsigned m_name = 0;
};

} // namespace d3d9

namespace d3d9 {

// A two-dimensional texture of one level. Render-target textures exist so
// far: their level is a surface with its own D16 depth buffer. Created by
// `Device::CreateTexture`.
class Texture : public BaseTexture {
public:
    Result GetSurfaceLevel(std::uint32_t level, Surface** surface);
    Result GetLevelDesc(std::uint32_t level, SurfaceDesc* desc);
    std::uint32_t GetLevelCount() const { return 1; }

private:
    friend class Device;
    explicit Texture(Device* device);
    ~Texture() override;
    void DestroyGL() override;

    Surface* m_level = nullptr;
};

} // namespace d3d9
