/*
 * Keeps a memory copy and a GL buffer in step: Lock hands out a pointer into the copy and records
 * the range, and Unlock uploads that range and then calls OnWritten. Lock itself makes no GL call.
 */
#include "platform/d3d9/GeometryBuffer.h"

#include "platform/d3d9/Device.h"

#include <epoxy/gl.h>

#include <new>

namespace d3d9 {

bool GeometryBuffer::Create(std::uint32_t size)
{
    try {
        m_memory.assign(size, 0);
    } catch (const std::bad_alloc&) {
        // Fails before any GL name exists, so there is nothing to delete.
        return false;
    }
    glCreateBuffers(1, &m_name);
    glNamedBufferData(m_name, static_cast<GLsizeiptr>(size), m_memory.data(), GL_DYNAMIC_DRAW);
    return m_name != 0 && glGetError() == GL_NO_ERROR;
}

void GeometryBuffer::DestroyGL()
{
    if (m_name)
        glDeleteBuffers(1, &m_name);
    m_name = 0;
}

Result GeometryBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    if (!data || m_locked || !GetDevice()->IsOwnerThread() || offset > m_memory.size())
        return kErrInvalidCall;
    // Cannot wrap, as offset was checked against the size above. Comparing size with this
    // remainder also avoids the overflow that offset + size could have.
    const auto available = static_cast<std::uint32_t>(m_memory.size()) - offset;
    if (size == 0)
        size = available;
    if (size > available)
        return kErrInvalidCall;
    m_locked = true;
    m_discard = (flags & kLockDiscard) != 0;
    m_lockOffset = offset;
    m_lockSize = size;
    *data = m_memory.data() + offset;
    return kOk;
}

Result GeometryBuffer::Unlock()
{
    // When Enter fails the buffer stays locked, so Unlock can be called again.
    if (!m_locked || !GetDevice()->Enter())
        return kErrInvalidCall;
    m_locked = false;
    if (m_discard)
        glInvalidateBufferData(m_name);
    // After a discard the whole buffer is rewritten from memory, as GL
    // may have dropped what lay outside the locked range.
    const std::uint32_t offset = m_discard ? 0 : m_lockOffset;
    const std::uint32_t size = m_discard ? static_cast<std::uint32_t>(m_memory.size()) : m_lockSize;
    if (size > 0)
        glNamedBufferSubData(m_name, offset, size, m_memory.data() + offset);
    OnWritten(m_lockOffset, m_lockSize);
    return kOk;
}

} // namespace d3d9
