/*
 * Draws a quad whose four corners and texture coordinates come straight from animated properties.
 * The constructor keeps pointers to the processor's current values, so Draw sees whatever the last
 * Evaluate wrote without looking anything up. Draw runs between the base class's BeginDraw and
 * EndDraw, rewriting positions and coordinates in full each time.
 */
#include "effects/animation/AnimationItemCustomQuadProcessor.h"

#include "gpu/drawing/Mesh.h"

// The item must declare V1 to V4, T1 to T4 and Translation: FindProperty gives null for a missing
// name, and its result is dereferenced here.
AnimationItemCustomQuadProcessor::AnimationItemCustomQuadProcessor(GPU::Renderer* owner, Animation* shared,
                                                                   AnimationItem* described,
                                                                   std::unique_ptr<GPU::GPUSurface> drawn)
    : AnimationQuadItemProcessor(owner, shared, described, std::move(drawn)),
      m_corners{&FindProperty(L"V1")->value, &FindProperty(L"V2")->value, &FindProperty(L"V3")->value,
                &FindProperty(L"V4")->value},
      m_coordinates{&FindProperty(L"T1")->value, &FindProperty(L"T2")->value, &FindProperty(L"T3")->value,
                    &FindProperty(L"T4")->value},
      m_translation(FindProperty(L"Translation")->value)
{
}

void AnimationItemCustomQuadProcessor::Draw()
{
    if (!BeginDraw())
        return;
    const Vector3& t = m_translation.vector3;
    Vector3 corners[4];
    for (int v = 0; v < 4; ++v) {
        const Vector3& c = m_corners[v]->vector3;
        corners[v] = Vector3(c.x + t.x, c.y + t.y, c.z + t.z);
    }
    WriteCorners(corners);
    // The strip runs V1, V2, V3, V4, so each corner takes its own coordinate.
    GPU::Mesh* mesh = surface->GetMesh();
    float* uv = mesh->GetTextureCoordinates(0);
    for (int v = 0; v < 4; ++v) {
        // The array is flat, two floats per vertex: V3 (v = 2) takes floats 4 and 5.
        uv[2 * v] = m_coordinates[v]->vector2.x;
        uv[2 * v + 1] = m_coordinates[v]->vector2.y;
    }
    mesh->UpdateTextureCoordinates(0);
    EndDraw();
}
