// The engine (output) size and the preview scale from the preferences, and
// the sizes of the engine's textures and previews derived from them. Every
// side it returns is clamped to what the card holds
// (GPULevelService::ClampTextureSize).
//
// Contract: the setters run on the user-interface thread while preferences
// are applied; the getters may be called from any thread (the render and
// loading threads read them while the user changes the preferences). Each
// value is one atomic word, so a reader sees an engine size that was set as
// a whole, never the width of one and the height of another.
#pragma once

#include "core/Singleton.h"
#include "core/ValueTypes.h"

#include <atomic>
#include <cstdint>

class wxWindow;

namespace GPU {
class Renderer;
}

class GPUEnginePreferencesService : public T_Singleton<GPUEnginePreferencesService> {
public:
    void SetEngineSize(IntSize size) { m_engineSize.store(Pack(size)); }
    // A scale that is no finite number, or outside 0 to kMaxPreviewScale, is
    // logged and clamped (1 for no number): the preferences file may hold
    // anything, and the previews' sizes are converted from it to integers.
    void SetPreviewScale(float scale);
    static constexpr float kMaxPreviewScale = 16.0f;
    IntSize GetEngineSize() const { return Unpack(m_engineSize.load()); }
    float GetPreviewScale() const { return m_previewScale.load(); }

    IntSize ClampSize(IntSize size) const;
    // Each side first limited to the engine size's, then clamped.
    IntSize ClampSizeToEngine(IntSize size) const;
    IntSize GetClampedEngineSize() const;
    // The renderer's back-buffer size, clamped: the size of the engine's
    // shared and effect render targets.
    IntSize GetRendererTargetSize(const GPU::Renderer* renderer) const;
    // The window's client size times the preview scale (truncated), clamped,
    // and at least 1 by 1.
    IntSize GetPreviewSize(wxWindow* window) const;
    IntSize GetPreviewSize(IntSize clientSize) const;

private:
    friend class T_Singleton<GPUEnginePreferencesService>;
    GPUEnginePreferencesService() = default;

    static std::uint64_t Pack(IntSize size)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(size.width)) << 32 |
               static_cast<std::uint32_t>(size.height);
    }
    static IntSize Unpack(std::uint64_t packed)
    {
        return IntSize(static_cast<std::int32_t>(packed >> 32), static_cast<std::int32_t>(packed & 0xFFFFFFFFu));
    }

    std::atomic<std::uint64_t> m_engineSize{Pack(IntSize(800, 600))};
    std::atomic<float> m_previewScale{1.0f};
};
