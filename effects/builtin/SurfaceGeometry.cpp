/*
 * Overwrites the four vertices of a surface's mesh, positions or texture coordinates, and uploads
 * them; a mesh without the array in question is left untouched.
 */
#include "effects/builtin/SurfaceGeometry.h"

#include "gpu/drawing/Mesh.h"

void WriteSurfaceCorners(GPU::GPUSurface& surface, const SurfaceCorners& corners)
{
    GPU::Mesh* mesh = surface.GetMesh();
    if (!mesh || !mesh->positions)
        return;
    for (int v = 0; v < 4; ++v) {
        mesh->positions[3 * v] = corners.xy[v][0];
        mesh->positions[3 * v + 1] = corners.xy[v][1];
        mesh->positions[3 * v + 2] = 0;
    }
    mesh->UpdatePositions();
    // The positions just written contain no texel offset, so the recorded one must be zero too, or
    // the next draw would correct from a stale value.
    surface.MarkTexelOffsetApplied(Vector2(0, 0));
}

void WriteSurfaceCoordinates(GPU::GPUSurface& surface, const SurfaceCorners& coordinates)
{
    GPU::Mesh* mesh = surface.GetMesh();
    float* uv = mesh ? mesh->GetTextureCoordinates(0) : nullptr;
    if (!uv)
        return;
    // The set may hold more than two components per vertex, so d is the stride; with d = 3 vertex
    // 2 starts at index 6, and the extra component is zeroed.
    const auto d = static_cast<std::size_t>(mesh->configuration.dimensions[0]);
    for (std::size_t v = 0; v < 4; ++v)
        for (std::size_t k = 0; k < d; ++k)
            uv[v * d + k] = k < 2 ? coordinates.xy[v][k] : 0.0f;
    mesh->UpdateTextureCoordinates(0);
}
