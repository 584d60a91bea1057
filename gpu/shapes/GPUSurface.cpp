/*
 * Writes a rectangle's four corners straight into a strip, with no index list. Corner signs are
 * scaled by the half extents and then shifted by the inherited texel offset, so the base
 * constructor has to finish before the build. Normals, coordinates and white follow only if a mesh
 * was made.
 */
#include "gpu/shapes/GPUSurface.h"

#include "gpu/d3d/MeshD3D.h"

namespace GPU {

GPUSurface::GPUSurface(Renderer* owner, std::uint8_t stages, const MeshArraysConfiguration& config,
                       const Vector2& halfSize)
    : TexturedRectangle(owner, stages, config, halfSize)
{
    Build();
}

void GPUSurface::Build()
{
    mesh = CreateMesh(renderer, 4, kPrimitiveTriangleStrip, configuration);
    if (!mesh)
        return;
    // Top left, bottom left, top right, bottom right.
    static const float kCorners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    // Same corner order as above; v grows downward while y grows upward, so the top left corner is
    // (0, 0).
    static const float kCoordinates[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        mesh->positions[3 * v] = kCorners[v][0] * size.x + texelOffset.x;
        mesh->positions[3 * v + 1] = kCorners[v][1] * size.y + texelOffset.y;
        mesh->positions[3 * v + 2] = 0;
    }
    mesh->UpdatePositions();
    FillFrontNormals();
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set) {
        float* uv = mesh->GetTextureCoordinates(set);
        if (!uv)
            continue;
        // The stride between vertices is the set's dimension: one keeps only u, three adds a zero.
        const auto d = static_cast<std::size_t>(configuration.dimensions[set]);
        for (std::size_t v = 0; v < 4; ++v)
            for (std::size_t k = 0; k < d; ++k)
                uv[v * d + k] = k < 2 ? kCoordinates[v][k] : 0.0f;
        mesh->UpdateTextureCoordinates(set);
    }
    SetColor(Color(1, 1, 1, 1));
}

} // namespace GPU
