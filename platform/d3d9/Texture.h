// The textures that stages sample: two-dimensional textures of one level
// (`Texture`, created by `Device::CreateTexture`) and volume textures
// (`VolumeTexture`, Volume.h).
//
// A texture's level 0 is a `Surface` sharing the texture's count. Pools and
// usages: render-target textures (default pool, RGB formats) draw through
// their level; dynamic or plain textures (default pool) take any format the
// capability profile accepts; system-memory textures (RGB formats) are
// memory only and receive `GetRenderTargetData`. A UYVY or YUY2 texture
// samples as RGB: unlocking its level converts the packed bytes with the
// BT.601 matrix of the layer's copies into the texture that stages sample.
// A dynamic RGB texture keeps two images: a discarding lock of its whole
// level writes the one that draws are not sampling, which then takes the
// other's place, so an upload never waits for a pass still sampling the
// previous picture and that pass shows the previous picture.
#pragma once

#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Types.h"

#include <cstdint>

namespace d3d9 {

class Surface;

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

class Texture : public BaseTexture {
public:
    Result GetSurfaceLevel(std::uint32_t level, Surface** surface);
    Result GetLevelDesc(std::uint32_t level, SurfaceDesc* desc);
    std::uint32_t GetLevelCount() const { return 1; }
    Result LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t flags);
    Result UnlockRect(std::uint32_t level);
    // Layer extra: see Surface::WriteWhole.
    Result WriteLevel(std::uint32_t level, const void* bits, std::int32_t pitch);

private:
    friend class Device;
    friend class Surface;
    explicit Texture(Device* device);
    ~Texture() override;
    void DestroyGL() override;
    // Brings the sampled image up to date after a write of the level.
    Result OnLevelWritten();
    // The image a discarding write of the whole level goes to: from the
    // second write on, the spare one of a dynamic RGB texture (made then),
    // so that draws still sampling the current image need not end first; the
    // current one otherwise. A picture written once keeps one image.
    unsigned ImageForDiscardingWrite();
    // After such a write into the spare: it becomes the sampled image.
    void SwapImages();

    Surface* m_level = nullptr;
    unsigned m_spareName = 0;
    bool m_written = false;  // whether the level was written since the texture was made
};

} // namespace d3d9
