// An index buffer (`Device::CreateIndexBuffer`) of 16-bit or 32-bit
// indices, set with `Device::SetIndices` for `DrawIndexedPrimitive`. It
// keeps the largest index written, so that a draw whose indices would
// reach past its vertex buffer is refused instead of reading outside it.
#pragma once

#include "platform/d3d9/GeometryBuffer.h"

namespace d3d9 {

class IndexBuffer : public GeometryBuffer {
public:
    Result GetDesc(IndexBufferDesc* desc) const;

    // Layer extras.
    std::uint32_t GetIndexSize() const { return m_format == Format::Index32 ? 4 : 2; }
    std::uint32_t GetLargestIndex() const { return m_largest; }

private:
    friend class Device;
    IndexBuffer(Device* device, std::uint32_t usage, Format format, Pool pool)
        : GeometryBuffer(device, usage, pool), m_format(format)
    {
    }
    void OnWritten(std::uint32_t offset, std::uint32_t size) override;

    Format m_format;
    std::uint32_t m_largest = 0;
};

} // namespace d3d9
