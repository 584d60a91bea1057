/*
 * Describes the buffer and recomputes its largest index from the memory copy each time Unlock
 * reports a write.
 */
#include "platform/d3d9/IndexBuffer.h"

#include <cstring>

namespace d3d9 {

Result IndexBuffer::GetDesc(IndexBufferDesc* desc) const
{
    if (!desc)
        return kErrInvalidCall;
    *desc = IndexBufferDesc{m_format, m_usage, m_pool, GetSize()};
    return kOk;
}

void IndexBuffer::OnWritten(std::uint32_t offset, std::uint32_t size)
{
    (void)offset, (void)size;
    // The whole buffer is scanned: a lower write may have removed the
    // largest index.
    const std::uint8_t* bytes = GetMemory();
    // Bytes short of a full index are ignored: 7 bytes of 16-bit indices count as 3.
    const std::uint32_t count = GetSize() / GetIndexSize();
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (GetIndexSize() == 4) {
            // Copying the bytes avoids reading them through a pointer of another type.
            std::memcpy(&value, bytes + 4 * i, 4);
        } else {
            std::uint16_t v16 = 0;
            std::memcpy(&v16, bytes + 2 * i, 2);
            value = v16;
        }
        largest = value > largest ? value : largest;
    }
    m_largest = largest;
}

} // namespace d3d9
