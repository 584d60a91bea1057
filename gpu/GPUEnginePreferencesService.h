// The engine (output) size and the preview scale from the preferences, and
// the sizes of the engine's textures and previews derived from them. Every
// side it returns is clamped to what the card holds
// (GPULevelService::ClampTextureSize).
//
// Contract: the setters run on the user-interface thread while preferences
// are applied; the getters are read from the user-interface and render
// threads without a lock.
#pragma once

#include "core/Singleton.h"
#include "core/ValueTypes.h"

class wxWindow;

namespace GPU {
class Renderer;
}

class GPUEnginePreferencesService : public T_Singleton<GPUEnginePreferencesService> {
public:
    void SetEngineSize(IntSize size) { m_engineSize = size; }
    void SetPreviewScale(float scale) { m_previewScale = scale; }
    IntSize GetEngineSize() const { return m_engineSize; }
    float GetPreviewScale() const { return m_previewScale; }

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

    IntSize m_engineSize{800, 600};
    float m_previewScale = 1.0f;
};
