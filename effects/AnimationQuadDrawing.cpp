/*
 * Holds the drawing steps that quad items share, to be called in the order begin, corners, end.
 * The property values are bound by reference when the item's processor is built, so each frame
 * sees their current contents without a lookup. Begin's result decides whether the other two steps
 * run at all.
 */
#include "effects/AnimationQuadDrawing.h"

#include "effects/AnimationItemModes.h"
#include "effects/ProcessorTools.h"
#include "gpu/GPUSurface.h"
#include "gpu/Mesh.h"
#include "gpu/Renderer.h"

namespace {

const PropertyValue& ValueOf(AnimationItemProcessor& processor, const wchar_t* name)
{
    return processor.FindProperty(name)->value;
}

} // namespace

std::unique_ptr<GPU::GPUSurface> CreateQuadItemSurface(GPU::Renderer* renderer)
{
    return CreateFullTargetSurface(renderer, true);
}

QuadItemCommon::QuadItemCommon(AnimationItemProcessor& processor)
    : visible(ValueOf(processor, L"Visible")),
      rgba(ValueOf(processor, L"RGBA")),
      blendingMode(ValueOf(processor, L"BlendingMode")),
      colorCombinationMode(ValueOf(processor, L"ColorCombinationMode")),
      alphaCombinationMode(ValueOf(processor, L"AlphaCombinationMode"))
{
}

bool BeginQuadItemDraw(GPU::Renderer& renderer, GPU::GPUSurface& surface, const QuadItemCommon& common)
{
    // Each mode is parsed just before it is applied, so a bad colour text still leaves the new
    // blending set on the renderer.
    const std::optional<GPU::Blending> blending = ParseBlendingMode(common.blendingMode.text);
    if (!blending)
        return false;
    renderer.SetBlending(*blending);
    const std::optional<GPU::ColorOperation> color = ParseColorCombinationMode(common.colorCombinationMode.text);
    if (!color)
        return false;
    surface.GetMapping()->SetColorOperation(0, *color);
    const std::optional<GPU::AlphaOperation> alpha = ParseAlphaCombinationMode(common.alphaCombinationMode.text);
    if (!alpha)
        return false;
    surface.GetMapping()->SetAlphaOperation(0, *alpha);
    const Vector4& c = common.rgba.vector4;
    surface.SetColor(GPU::Color(c.x, c.y, c.z, c.w));
    return true;
}

void WriteQuadItemCorners(GPU::GPUSurface& surface, const Vector3 (&corners)[4])
{
    GPU::Mesh* mesh = surface.GetMesh();
    // Three floats per corner: corner 2 fills positions[6] to positions[8].
    for (int v = 0; v < 4; ++v) {
        mesh->positions[3 * v] = corners[v].x;
        mesh->positions[3 * v + 1] = corners[v].y;
        mesh->positions[3 * v + 2] = corners[v].z;
    }
    mesh->UpdatePositions();
    // The positions just written replace ones that may already have carried the offset, so the
    // surface's record of it goes back to zero.
    surface.MarkTexelOffsetApplied(Vector2(0, 0));
}

void EndQuadItemDraw(GPU::Renderer& renderer, GPU::GPUSurface& surface, const QuadItemCommon& common)
{
    // Set even for a hidden item, so hiding one skips its draw but not its state changes.
    renderer.Enable(GPU::kStateAlphaBlending, true);
    if (common.visible.flag)
        surface.Draw();
}
