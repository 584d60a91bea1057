/*
 * Provides the shared drawing steps of the quad items. A subclass's Draw calls BeginDraw, which
 * reads the mode texts and sets the renderer and surface state, then WriteCorners, then EndDraw.
 * When BeginDraw returns false the subclass must stop there. The texture is bound separately
 * through SetTexture and stays with the surface.
 */
#include "effects/animation/AnimationQuadItemProcessor.h"

#include "effects/animation/AnimationItemModes.h"
#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"

std::unique_ptr<GPU::GPUSurface> AnimationQuadItemProcessor::CreateSurface(GPU::Renderer* renderer)
{
    return CreateFullTargetSurface(renderer, true);
}

// The base constructor fills the property list first, which is what lets the members below bind to
// its entries. The item must declare all five names, as each lookup is dereferenced.
AnimationQuadItemProcessor::AnimationQuadItemProcessor(GPU::Renderer* owner, Animation* shared,
                                                       AnimationItem* described, std::unique_ptr<GPU::GPUSurface> drawn)
    : AnimationItemProcessor(owner, shared, described),
      surface(std::move(drawn)),
      m_visible(FindProperty(L"Visible")->value),
      m_rgba(FindProperty(L"RGBA")->value),
      m_blendingMode(FindProperty(L"BlendingMode")->value),
      m_colorCombinationMode(FindProperty(L"ColorCombinationMode")->value),
      m_alphaCombinationMode(FindProperty(L"AlphaCombinationMode")->value)
{
}

void AnimationQuadItemProcessor::SetTexture(GPU::Texture* texture)
{
    surface->SetTexture(0, texture);
}

bool AnimationQuadItemProcessor::BeginDraw()
{
    const std::optional<GPU::Blending> blending = ParseBlendingMode(m_blendingMode.text);
    if (!blending)
        return false;
    // Each mode is set as soon as it is read, so a bad colour text leaves the new blending in
    // place on the renderer.
    renderer->SetBlending(*blending);
    const std::optional<GPU::ColorOperation> color = ParseColorCombinationMode(m_colorCombinationMode.text);
    if (!color)
        return false;
    surface->GetMapping()->SetColorOperation(0, *color);
    const std::optional<GPU::AlphaOperation> alpha = ParseAlphaCombinationMode(m_alphaCombinationMode.text);
    if (!alpha)
        return false;
    surface->GetMapping()->SetAlphaOperation(0, *alpha);
    const Vector4& c = m_rgba.vector4;
    surface->SetColor(GPU::Color(c.x, c.y, c.z, c.w));
    return true;
}

void AnimationQuadItemProcessor::WriteCorners(const Vector3 (&corners)[4])
{
    GPU::Mesh* mesh = surface->GetMesh();
    for (int v = 0; v < 4; ++v) {
        // Three floats per vertex in one flat array: vertex 2 fills floats 6, 7 and 8.
        mesh->positions[3 * v] = corners[v].x;
        mesh->positions[3 * v + 1] = corners[v].y;
        mesh->positions[3 * v + 2] = corners[v].z;
    }
    mesh->UpdatePositions();
    // The positions were just overwritten, so any offset recorded as being in them no longer
    // holds.
    surface->MarkTexelOffsetApplied(Vector2(0, 0));
}

void AnimationQuadItemProcessor::EndDraw()
{
    renderer->Enable(GPU::kStateAlphaBlending, true);
    // Only the draw call depends on visibility; a hidden item has still changed the blending state
    // by now.
    if (m_visible.flag)
        surface->Draw();
}
