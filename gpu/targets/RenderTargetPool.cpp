/*
 * Lends render targets of one size from an array of slots that fills from the front. Both
 * acquiring calls go through Lend, which takes the first free slot before it makes a new target.
 * Release and EndFrame only mark slots free, so a pooled target lives until ReleaseAll.
 */
#include "gpu/targets/RenderTargetPool.h"

#include "core/Trace.h"
#include "gpu/targets/RenderTarget2D.h"

bool RenderTargetPool::Init(GPU::Renderer* renderer, IntSize size)
{
    m_renderer = renderer;
    m_size = size;
    m_count = 0;
    return true;
}

GPU::RenderTarget2D* RenderTargetPool::Acquire(const wchar_t* owner)
{
    return Lend(owner, false);
}

GPU::RenderTarget2D* RenderTargetPool::AcquireKept(const wchar_t* owner)
{
    return Lend(owner, true);
}

GPU::RenderTarget2D* RenderTargetPool::Lend(const wchar_t* owner, bool kept)
{
    for (std::int32_t i = 0; i < m_count; ++i) {
        Slot& slot = m_slots[i];
        if (slot.inUse == 0) {
            slot.inUse = 1;
            slot.owner = owner;
            slot.kept = kept;
            return slot.target;
        }
    }
    // No slot is free here, so the pool must grow.
    if (m_count == kMaxTargets || !m_renderer)
        return nullptr;
    GPU::RenderTarget2D* target = GPU::CreateRenderTarget2D(m_renderer, m_size, GPU::kFormatARGB32, L"RTPOOL");
    // A failed target takes no slot, so the next call can try again.
    if (!target || target->errorFlag) {
        delete target;
        return nullptr;
    }
    m_slots[m_count] = Slot{target, 1, owner, kept};
    ++m_count;
    TraceDebugNarrow("Added new RT in pool (%d)", m_count);
    return target;
}

void RenderTargetPool::Release(GPU::RenderTarget2D* target)
{
    if (!target)
        return;
    for (std::int32_t i = 0; i < m_count; ++i) {
        if (m_slots[i].target == target) {
            // The test keeps a repeated Release from taking the count below 0.
            if (m_slots[i].inUse > 0)
                --m_slots[i].inUse;
            m_slots[i].kept = false;
            return;
        }
    }
}

void RenderTargetPool::EndFrame()
{
    // A borrower must drop an unkept target by now, since the next Lend may give it to another.
    for (std::int32_t i = 0; i < m_count; ++i)
        if (!m_slots[i].kept)
            m_slots[i].inUse = 0;
}

void RenderTargetPool::ReleaseAll()
{
    for (std::int32_t i = 0; i < m_count; ++i) {
        delete m_slots[i].target;
        // The count stays, so the null pointer is what keeps a second ReleaseAll from deleting
        // twice.
        m_slots[i].target = nullptr;
        m_slots[i].kept = false;
    }
}
