#include "gpu/GPUEnginePreferencesService.h"

#include "gpu/GPULevelService.h"
#include "gpu/Renderer.h"

#include <algorithm>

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

IntSize GPUEnginePreferencesService::ClampSize(IntSize size) const
{
    return IntSize(Clamp(size.width), Clamp(size.height));
}

IntSize GPUEnginePreferencesService::ClampSizeToEngine(IntSize size) const
{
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
    const float scale = GetPreviewScale();
    IntSize size = ClampSize(IntSize(static_cast<int>(static_cast<float>(clientSize.width) * scale),
                                     static_cast<int>(static_cast<float>(clientSize.height) * scale)));
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    return size;
}
