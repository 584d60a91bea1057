#include "effects/ProcessorTools.h"

#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/Mapping.h"
#include "gpu/Mesh.h"

#include <new>

std::unique_ptr<GPU::GPUSurface> CreateFullTargetSurface(GPU::Renderer* renderer, bool vertexColors)
{
    std::unique_ptr<GPU::GPUSurface> surface(new (std::nothrow) GPU::GPUSurface(
        renderer, 1, GPU::MeshArraysConfiguration(vertexColors, false, {2}), Vector2(1, 1)));
    if (!surface || surface->errorFlag || !surface->GetMesh() || surface->GetMesh()->errorFlag ||
        !surface->GetMapping() || surface->GetMapping()->errorFlag)
        return nullptr;
    return surface;
}

std::unique_ptr<GPU::RenderTarget2D> CreateWorkTarget(GPU::Renderer* renderer, const wchar_t* name)
{
    GPUEnginePreferencesService* preferences = GPUEnginePreferencesService::GetInstance();
    if (!preferences)
        return nullptr;
    std::unique_ptr<GPU::RenderTarget2D> target(GPU::CreateRenderTarget2D(
        renderer, preferences->GetRendererTargetSize(renderer), GPU::kFormatARGB32, name));
    if (!target || target->errorFlag)
        return nullptr;
    return target;
}

void DrawTexture(GPU::GPUSurface& surface, GPU::Texture2D* texture)
{
    surface.SetTexture(0, texture);
    surface.Draw();
}
