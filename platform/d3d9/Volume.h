// Volume textures: one level of width x height x depth texels, sampled by
// stages as a 3D texture (`Device::CreateVolumeTexture`).
//
// Volumes live in the managed pool: the texture keeps its texels in memory
// of its own, locks hand that memory out (rows `rowPitch` bytes apart,
// slices `slicePitch` bytes apart, front slice first, top row first) and
// unlocking copies the locked box into the image that stages sample. RGB,
// A8 and A8L8 formats; A8 samples as (0, 0, 0, a), A8L8 as (l, l, l, a),
// X8R8G8B8 reads alpha as 1.
#pragma once

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/Types.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

class VolumeTexture : public BaseTexture {
public:
    std::uint32_t GetLevelCount() const { return 1; }
    Result GetLevelDesc(std::uint32_t level, VolumeDesc* desc);
    // box null locks the whole volume. Without the read-only flag the
    // unlock uploads the box.
    Result LockBox(std::uint32_t level, LockedBox* locked, const Box* box, std::uint32_t flags);
    Result UnlockBox(std::uint32_t level);

private:
    friend class Device;
    explicit VolumeTexture(Device* device);

    VolumeDesc m_desc;
    std::vector<std::uint8_t> m_memory;
    std::int32_t m_rowPitch = 0;
    std::int32_t m_slicePitch = 0;
    bool m_locked = false;
    std::uint32_t m_lockFlags = 0;
    Box m_lockBox;
};

} // namespace d3d9
