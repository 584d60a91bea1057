/*
 * Draws an animation item as a textured quad whose four corners are placed one by one. The
 * constructor finds the property values by name once and keeps pointers to them, so each Draw
 * reads their current contents without searching. Draw then rewrites the surface's positions and
 * coordinates between the shared begin and end steps.
 */
#include "effects/AnimationItemCustomQuadProcessor.h"

#include "gpu/Mesh.h"
#include "gpu/Renderer.h"

AnimationItemCustomQuadProcessor::AnimationItemCustomQuadProcessor(GPU::Renderer* owner, Animation* shared,
                                                                   AnimationItem* described,
                                                                   std::unique_ptr<GPU::GPUSurface> drawn)
    : AnimationItemProcessor(owner, shared, described),
      surface(std::move(drawn)),
      m_common(*this),
      m_corners{&FindProperty(L"V1")->value, &FindProperty(L"V2")->value, &FindProperty(L"V3")->value,
                &FindProperty(L"V4")->value},
      m_coordinates{&FindProperty(L"T1")->value, &FindProperty(L"T2")->value, &FindProperty(L"T3")->value,
                    &FindProperty(L"T4")->value},
      m_translation(FindProperty(L"Translation")->value)
{
}

void AnimationItemCustomQuadProcessor::SetTexture(GPU::Texture* texture)
{
    surface->SetTexture(0, texture);
}

void AnimationItemCustomQuadProcessor::Draw()
{
    // When a mode text does not parse, neither the vertices nor the alpha blending state are
    // touched.
    if (!BeginQuadItemDraw(*renderer, *surface, m_common))
        return;
    const Vector3& t = m_translation.vector3;
    Vector3 corners[4];
    for (int v = 0; v < 4; ++v) {
        const Vector3& c = m_corners[v]->vector3;
        corners[v] = Vector3(c.x + t.x, c.y + t.y, c.z + t.z);
    }
    WriteQuadItemCorners(*surface, corners);
    // The strip runs V1, V2, V3, V4, so each corner takes its own coordinate.
    GPU::Mesh* mesh = surface->GetMesh();
    // Two floats per corner: V3, at index 2, fills uv[4] and uv[5]. The array is only written
    // here; UpdateTextureCoordinates must follow to pass the changes on.
    float* uv = mesh->GetTextureCoordinates(0);
    for (int v = 0; v < 4; ++v) {
        uv[2 * v] = m_coordinates[v]->vector2.x;
        uv[2 * v + 1] = m_coordinates[v]->vector2.y;
    }
    mesh->UpdateTextureCoordinates(0);
    EndQuadItemDraw(*renderer, *surface, m_common);
}
