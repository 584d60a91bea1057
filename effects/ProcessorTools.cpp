/*
 * Makes the GPU objects that processors draw with and wraps the short draw sequences they repeat.
 * The makers check each object before handing it over, so a caller tests for null, false or an
 * empty pass and never receives a half-made object. The writers change a quad's mesh in memory and
 * then call its update method, and they rely on the corners coming in the mesh's own vertex order.
 */
#include "effects/ProcessorTools.h"

#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/textures/Texture.h"

#include <new>

std::unique_ptr<GPU::GPUSurface> CreateFullTargetSurface(GPU::Renderer* renderer, bool vertexColors)
{
    std::unique_ptr<GPU::GPUSurface> surface(new (std::nothrow) GPU::GPUSurface(
        renderer, 1, GPU::MeshArraysConfiguration(vertexColors, false, {2}), Vector2(1, 1)));
    if (!GPU::IsSound(surface.get()))
        return nullptr;
    return surface;
}

std::unique_ptr<GPU::RenderTarget2D> CreateWorkTarget(GPU::Renderer* renderer, const wchar_t* name, bool opaque)
{
    GPUEnginePreferencesService* preferences = GPUEnginePreferencesService::GetInstance();
    if (!preferences)
        return nullptr;
    // The size is read once, when the target is made. An opaque target gets the format without
    // alpha.
    std::unique_ptr<GPU::RenderTarget2D> target(GPU::CreateRenderTarget2D(
        renderer, preferences->GetRendererTargetSize(renderer), opaque ? GPU::kFormatRGB32 : GPU::kFormatARGB32, name));
    if (!target || target->errorFlag)
        return nullptr;
    return target;
}

// An empty pass is the answer to every failure, including a GPU level below 2, so callers need a
// way to draw without the shader. Only compiler errors are logged, under the name in `what`.
PixelShaderPass CreatePixelShaderPass(GPU::Renderer* renderer, const wchar_t* source, const char* what)
{
    PixelShaderPass pass;
    GPULevelService* level = GPULevelService::GetInstance();
    if (!level || level->GetLevel() < 2)
        return pass;
    pass.shader.reset(GPU::CreatePixelShaderHLSL(renderer, source, L"ps_2_0"));
    if (!pass.shader)
        return pass;
    if (pass.shader->errorFlag) {
        // The messages belong to the shader, so they are read before it is released.
        TraceDebugNarrow("%s shader: %s", what, pass.shader->GetCompilerErrors().c_str());
        pass.shader.reset();
        return pass;
    }
    pass.program.reset(GPU::CreatePixelShaderProgramHLSL(pass.shader.get()));
    // A shader without a working program is of no use, so both are dropped together.
    if (!pass.program || pass.program->errorFlag)
        pass.Reset();
    return pass;
}

void DrawTexture(GPU::GPUSurface& surface, GPU::Texture2D* texture)
{
    surface.SetTexture(0, texture);
    surface.Draw();
}

void FilterForTarget(GPU::GPUSurface& surface, const GPU::Texture2D* texture, const GPU::Texture2D* target)
{
    // Equal sizes map texel to pixel, so point filtering copies exactly: 640 by 480 onto 640 by
    // 480 is point, onto 320 by 240 linear. A null texture or target counts as unequal.
    const bool exact = texture && target && texture->size.width == target->size.width &&
                       texture->size.height == target->size.height;
    const std::int32_t filter = exact ? GPU::kFilterPoint : GPU::kFilterLinear;
    if (GPU::Mapping* mapping = surface.GetMapping())
        mapping->SetFiltering(0, GPU::Filtering(filter, filter));
}

void CopyInScene(GPU::Renderer* renderer, GPU::Texture2D* target, GPU::GPUSurface& surface, GPU::Texture2D* texture)
{
    renderer->BeginSceneOnTexture(target);
    // Depth test and blending are set for the copy and not put back here, so drawing that follows
    // has to set the state it needs.
    renderer->Enable(GPU::kStateDepthTest, false);
    renderer->SetBlending(kReplaceBlending);
    DrawTexture(surface, texture);
    renderer->EndScene();
}

std::unique_ptr<GPU::Mapping> CreateOneStageMapping(GPU::Renderer* renderer)
{
    std::unique_ptr<GPU::Mapping> mapping(GPU::CreateMapping(renderer, 1));
    if (!mapping || mapping->errorFlag)
        return nullptr;
    return mapping;
}

std::unique_ptr<GPU::Quad> CreateQuad(GPU::Renderer* renderer, GPU::Mapping* mapping,
                                      const GPU::MeshArraysConfiguration& configuration)
{
    // Two units a side match the extent of clip space, which runs from -1 to 1.
    std::unique_ptr<GPU::Quad> quad(
        new (std::nothrow) GPU::Quad(renderer, mapping, configuration, IntSize(1, 1), Vector2(2, 2)));
    if (!GPU::IsSound(quad.get()))
        return nullptr;
    return quad;
}

// All or nothing: the quads already in the vector are released first, even if making the new ones
// then fails, and a failure leaves it empty.
bool CreateQuads(GPU::Renderer* renderer, GPU::Mapping* mapping, bool vertexColors, std::size_t count,
                 std::vector<std::unique_ptr<GPU::Quad>>& quads)
{
    quads.clear();
    quads.reserve(count);
    const GPU::MeshArraysConfiguration configuration(vertexColors, false, {2});
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<GPU::Quad> quad = CreateQuad(renderer, mapping, configuration);
        if (!quad) {
            quads.clear();
            return false;
        }
        quads.push_back(std::move(quad));
    }
    return true;
}

void WriteCorners(GPU::Quad& quad, const QuadCorners& corners, Vector2 offset)
{
    GPU::Mesh* mesh = quad.GetMesh();
    for (std::size_t v = 0; v < corners.size(); ++v) {
        // Positions take three floats a vertex, so vertex 2 writes entries 6 and 7 and leaves its
        // depth in entry 8 as it was.
        mesh->positions[3 * v] = corners[v].x + offset.x;
        mesh->positions[3 * v + 1] = corners[v].y + offset.y;
    }
    mesh->UpdatePositions();
}

void WriteTextureCorners(GPU::Quad& quad, const QuadCorners& coordinates)
{
    GPU::Mesh* mesh = quad.GetMesh();
    float* set = mesh->GetTextureCoordinates(0);
    for (std::size_t v = 0; v < coordinates.size(); ++v) {
        // Coordinates take two floats a vertex, so vertex 3 writes entries 6 and 7. The mesh must
        // have been configured with a two-component set 0, as CreateQuads does.
        set[2 * v] = coordinates[v].x;
        set[2 * v + 1] = coordinates[v].y;
    }
    mesh->UpdateTextureCoordinates(0);
}
