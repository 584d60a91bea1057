// A vertex buffer (`Device::CreateVertexBuffer`): bytes of vertices that
// `Device::SetStreamSource` puts on stream 0 for `DrawPrimitive` and
// `DrawIndexedPrimitive`. The pool must be the default one.
#pragma once

#include "platform/d3d9/GeometryBuffer.h"

namespace d3d9 {

class VertexBuffer : public GeometryBuffer {
public:
    Result GetDesc(VertexBufferDesc* desc) const;

private:
    friend class Device;
    VertexBuffer(Device* device, std::uint32_t usage, std::uint32_t fvf, Pool pool)
        : GeometryBuffer(device, usage, pool), m_fvf(fvf)
    {
    }

    std::uint32_t m_fvf;
};

} // namespace d3d9
