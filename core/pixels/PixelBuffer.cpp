/*
 * Creates, refills and releases picture records whose owned pixels come from the Memory service.
 * Create settles all size checks before it allocates anything. Set and the destructor both release
 * through FreeData, where the ownership flag decides whether the pixels are given back.
 */
#include "core/pixels/PixelBuffer.h"

#include "core/Memory.h"

#include <cstddef>
#include <limits>
#include <new>

PixelBuffer::~PixelBuffer()
{
    FreeData();
}

PixelBuffer* PixelBuffer::Create(std::int32_t width, std::int32_t height, PixelKind kind, bool allocate)
{
    const std::int32_t bytesPerPixel = GetBytesPerPixel(kind);
    // Without allocation such a kind is accepted and gives a record with a row pitch of 0.
    if (allocate && bytesPerPixel == 0)
        return nullptr;
    if (width < 0 || height < 0)
        return nullptr;
    // In 64 bits, 600000000 pixels of 4 bytes make 2400000000, which is seen to exceed 2147483647
    // and refused; in 32 bits it would overflow.
    const std::int64_t bytesPerRow = std::int64_t(width) * bytesPerPixel;
    if (bytesPerRow > std::numeric_limits<std::int32_t>::max())
        return nullptr;
    const std::int64_t bytes = bytesPerRow * height;
    if (std::uint64_t(bytes) > std::numeric_limits<std::size_t>::max())
        return nullptr;

    auto* buffer = new (std::nothrow) PixelBuffer;
    if (!buffer)
        return nullptr;
    buffer->m_width = width;
    buffer->m_height = height;
    buffer->m_kind = kind;
    buffer->m_bytesPerRow = std::int32_t(bytesPerRow);
    // A width or height of 0 is valid and leaves the data pointer null.
    if (allocate && bytes > 0) {
        Memory* memory = Memory::Get();
        void* data = memory ? memory->Allocate(std::size_t(bytes)) : nullptr;
        if (!data) {
            delete buffer;
            return nullptr;
        }
        buffer->m_data = static_cast<std::uint8_t*>(data);
    }
    return buffer;
}

PixelBuffer* PixelBuffer::CreateEmpty()
{
    return new (std::nothrow) PixelBuffer;
}

void PixelBuffer::Set(std::int32_t width, std::int32_t height, void* data, PixelKind kind,
                      std::int32_t bytesPerRow, bool ownsData)
{
    // Must run before the fields change, since it judges by the old pointer and the old ownership
    // flag.
    FreeData();
    m_width = width;
    m_height = height;
    m_data = static_cast<std::uint8_t*>(data);
    m_kind = kind;
    m_bytesPerRow = bytesPerRow;
    m_ownsData = ownsData;
}

void PixelBuffer::FreeData()
{
    if (!m_ownsData || !m_data)
        return;
    // Owned data can only have come from the Memory service.
    if (Memory* memory = Memory::Get())
        memory->Free(m_data);
    // Cleared so that a second call, or the destructor later, does not free the same memory again.
    m_data = nullptr;
}

std::int32_t PixelBuffer::GetBytesPerPixel(PixelKind kind)
{
    switch (kind) {
    case PixelKindGray8:
        return 1;
    case PixelKindGray16:
    case PixelKindUyvy:
    case PixelKindYuy2:
        return 2;
    case PixelKindBgr24:
    case PixelKindRgb24:
        return 3;
    case PixelKindBgra32:
        return 4;
    case PixelKindNone:
        break;
    }
    return 0;
}
