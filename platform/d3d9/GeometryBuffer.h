// What vertex and index buffers share: a GL buffer object with a copy in
// memory that locks hand out. Buffers are write-only for their callers:
// unlocking uploads the locked range, and a discarding lock lets GL drop
// the old storage first, so a buffer refilled every frame does not wait
// for draws that still read it.
//
// Contract: `Lock` and `Unlock` run on the device's owning thread; one lock
// at a time. The memory copy also lets the device check an index range
// before it draws.
#pragma once

#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Types.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

class GeometryBuffer : public Resource {
public:
    // offset and size in bytes; size 0 locks from offset to the end.
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    Result Unlock();

    // Layer extras, for the device's draw path.
    unsigned GetGLName() const { return m_name; }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_memory.size()); }
    const std::uint8_t* GetMemory() const { return m_memory.data(); }

protected:
    GeometryBuffer(Device* device, std::uint32_t usage, Pool pool) : Resource(device, true), m_usage(usage), m_pool(pool) {}
    // Makes the storage; context current. False when GL refuses.
    bool Create(std::uint32_t size);
    void DestroyGL() override;
    // Called after an upload of [offset, offset + size).
    virtual void OnWritten(std::uint32_t offset, std::uint32_t size) { (void)offset, (void)size; }

    std::uint32_t m_usage;
    Pool m_pool;

private:
    unsigned m_name = 0;
    std::vector<std::uint8_t> m_memory;
    bool m_locked = false;
    bool m_discard = false;
    std::uint32_t m_lockOffset = 0, m_lockSize = 0;
};

} // namespace d3d9
