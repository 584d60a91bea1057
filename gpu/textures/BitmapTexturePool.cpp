/*
 * Keeps released textures in an array ordered by age so that a later picture can reuse one. Give
 * appends, Take removes the first match, and both use the array only on the thread and for the
 * renderer that Init recorded.
 */
#include "gpu/textures/BitmapTexturePool.h"

#include "gpu/textures/BitmapTexture2D.h"

void BitmapTexturePool::Init(GPU::Renderer* renderer)
{
    // This must come first, because it also clears the renderer and thread set below.
    ReleaseAll();
    m_renderer = renderer;
    m_thread = std::this_thread::get_id();
}

bool BitmapTexturePool::Serves(const GPU::Renderer* renderer) const
{
    return renderer && renderer == m_renderer && std::this_thread::get_id() == m_thread;
}

GPU::BitmapTexture2D* BitmapTexturePool::Take(GPU::Renderer* renderer, PixelBuffer* picture, std::int32_t formatKind)
{
    if (!Serves(renderer))
        return nullptr;
    for (std::int32_t i = 0; i < m_count; ++i) {
        GPU::BitmapTexture2D* texture = m_kept[i];
        // SetPixelBuffer both tests and binds, so the format is compared first and a texture of
        // another format is not rebound.
        if (texture->formatKind != formatKind || texture->SetPixelBuffer(picture) != GPU::kSuccess)
            continue;
        for (std::int32_t j = i + 1; j < m_count; ++j)
            m_kept[j - 1] = m_kept[j];
        m_kept[--m_count] = nullptr;
        return texture;
    }
    return nullptr;
}

void BitmapTexturePool::Give(GPU::BitmapTexture2D* texture)
{
    if (!texture)
        return;
    if (!Serves(texture->renderer)) {
        delete texture;
        return;
    }
    if (m_count == kMaxKept) {
        // With A, B and C kept, giving D deletes A and leaves B, C, D.
        delete m_kept[0];
        for (std::int32_t j = 1; j < m_count; ++j)
            m_kept[j - 1] = m_kept[j];
        --m_count;
    }
    m_kept[m_count++] = texture;
}

void BitmapTexturePool::ReleaseAll()
{
    for (std::int32_t i = 0; i < m_count; ++i) {
        delete m_kept[i];
        m_kept[i] = nullptr;
    }
    m_count = 0;
    m_renderer = nullptr;
    // A default id matches no running thread.
    m_thread = {};
}
