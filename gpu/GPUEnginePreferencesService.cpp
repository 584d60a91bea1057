/*
 * Keeps the preview scale within its range and turns wanted sizes into sizes the card can hold.
 * The size methods treat width and height separately and pass them through ClampSize, which asks
 * GPULevelService; its capability record must therefore be filled before the results mean
 * anything. The engine size and the scale are read anew at each call, so a changed preference
 * shows in the next result.
 */
#include "gpu/GPUEnginePreferencesService.h"

#include "core/Trace.h"
#include "gpu/GPULevelService.h"
#include "gpu/Renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/window.h>

namespace {

int Clamp(int side)
{
    return GPULevelService::GetInstance()->ClampTextureSize(side);
}

// Compared as single-precision values, as the preferences keep them.
int LimitTo(int side, int limit)
{
    return static_cast<float>(side) > static_cast<float>(limit) ? limit : side;
}

} // namespace

void GPUEnginePreferencesService::SetPreviewScale(float scale)
{
    // Tested first because a NaN fails both range comparisons below and would be stored; an
    // infinity also becomes 1 here, not 16.
    if (!std::isfinite(scale)) {
        TraceLog(L"Preview quality %f is not a number: 1 is used", scale);
        scale = 1.0f;
    } else if (scale < 0.0f || scale > kMaxPreviewScale) {
        const float clamped = std::clamp(scale, 0.0f, kMaxPreviewScale);
        TraceLog(L"Preview quality %f is outside 0 to %f: %f is used", scale, kMaxPreviewScale, clamped);
        scale = clamped;
    }
    m_previewScale.store(scale);
}

IntSize GPUEnginePreferencesService::ClampSize(IntSize size) const
{
    return IntSize(Clamp(size.width), Clamp(size.height));
}

IntSize GPUEnginePreferencesService::ClampSizeToEngine(IntSize size) const
{
    // One load serves both sides, so a change in between cannot mix two settings. With an engine
    // of 800 by 600, 1920 by 400 becomes 800 by 400 before the card's limit applies.
    const IntSize engine = GetEngineSize();
    return ClampSize(IntSize(LimitTo(size.width, engine.width), LimitTo(size.height, engine.height)));
}

IntSize GPUEnginePreferencesService::GetClampedEngineSize() const
{
    return ClampSize(GetEngineSize());
}

IntSize GPUEnginePreferencesService::GetRendererTargetSize(const GPU::Renderer* renderer) const
{
    return ClampSize(renderer ? renderer->GetBackBufferSize() : IntSize());
}

IntSize GPUEnginePreferencesService::GetPreviewSize(wxWindow* window) const
{
    int width = 0, height = 0;
    if (window)
        window->GetClientSize(&width, &height);
    return GetPreviewSize(IntSize(width, height));
}

IntSize GPUEnginePreferencesService::GetPreviewSize(IntSize clientSize) const
{
    const double scale = GetPreviewScale();
    // Limited before the conversion, which a side past the integers' range
    // would leave undefined.
    const auto side = [scale](int client) {
        // At scale 0.5 a side of 333 gives 166.5, hence 166.
        return static_cast<int>(std::clamp(static_cast<float>(client) * scale, 0.0, double(INT_MAX)));
    };
    IntSize size = ClampSize(IntSize(side(clientSize.width), side(clientSize.height)));
    // Raised last, since a null window or a scale of 0 gives sides of 0.
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    return size;
}
