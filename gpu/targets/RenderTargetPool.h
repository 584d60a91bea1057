// Scratch render targets lent for the draws of one frame: up to 20 targets
// of one size, created on demand, handed to a named borrower and all taken
// back at the end of every frame. A steady frame creates nothing. A target
// may also be kept across frames (a picture of the output's size that a
// starting cell needs from its first frame on) until it is released: the
// cell takes a target the pool already made instead of making its own.
//
// Contract: render thread only; no lock. Init at each engine start,
// EndFrame after each present, ReleaseAll when the engine stops (before its
// renderer is deleted). Acquire may give null: every borrower checks.
#pragma once

#include "core/Singleton.h"
#include "core/ValueTypes.h"

#include <cstdint>

namespace GPU {
class RenderTarget2D;
class Renderer;
} // namespace GPU

class RenderTargetPool : public T_Singleton<RenderTargetPool> {
public:
    static constexpr std::int32_t kMaxTargets = 20;

    // Takes the renderer and the size of the targets; always true. The
    // targets of an earlier use must have gone with ReleaseAll.
    bool Init(GPU::Renderer* renderer, IntSize size);
    // A free target of the pool's size for this frame, or null when 20 are
    // lent or none can be created (also before Init). The owner's name is
    // kept, not copied: pass a literal.
    GPU::RenderTarget2D* Acquire(const wchar_t* owner);
    // The same, lent until Release rather than to the end of the frame.
    GPU::RenderTarget2D* AcquireKept(const wchar_t* owner);
    // Hands a target back early (a kept one for good); one not in the pool
    // is ignored.
    void Release(GPU::RenderTarget2D* target);
    // Takes every target back but the kept ones.
    void EndFrame();
    // Deletes every target, kept ones too; the slots stay counted until the
    // next Init.
    void ReleaseAll();

    std::int32_t GetCount() const { return m_count; }
    IntSize GetTargetSize() const { return m_size; }
    GPU::Renderer* GetRenderer() const { return m_renderer; }
    // The borrower of a slot below the count (null when never lent), and its
    // in-use count.
    const wchar_t* GetOwner(std::int32_t slot) const { return m_slots[slot].owner; }
    std::int32_t GetInUse(std::int32_t slot) const { return m_slots[slot].inUse; }

private:
    friend class T_Singleton<RenderTargetPool>;
    RenderTargetPool() = default;
    ~RenderTargetPool() override = default;

    struct Slot {
        GPU::RenderTarget2D* target = nullptr;  // owned
        std::int32_t inUse = 0;
        const wchar_t* owner = nullptr;
        bool kept = false;
    };

    GPU::RenderTarget2D* Lend(const wchar_t* owner, bool kept);

    Slot m_slots[kMaxTargets];
    std::int32_t m_count = 0;
    IntSize m_size;
    GPU::Renderer* m_renderer = nullptr;
};
