/*
 * Reports a vertex buffer's description, or kErrInvalidCall for a null destination.
 */
#include "platform/d3d9/VertexBuffer.h"

namespace d3d9 {

Result VertexBuffer::GetDesc(VertexBufferDesc* desc) const
{
    if (!desc)
        return kErrInvalidCall;
    *desc = VertexBufferDesc{m_usage, m_pool, GetSize(), m_fvf};
    return kOk;
}

} // namespace d3d9
