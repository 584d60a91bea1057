/*
 * Maps a square lattice onto an ellipsoid, columns giving the longitude and rows the angle from
 * the pole. The constructor writes positions, then normals from them, then the strip, coordinates
 * and colour. The base class's band routine suffices because the seam columns coincide, so the
 * triangles between two bands collapse.
 */
#include "gpu/shapes/Sphere.h"

#include "gpu/d3d/MeshD3D.h"

#include <cmath>
#include <numbers>

namespace GPU {

Sphere::Sphere(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config, const Vector3& r,
               std::int32_t n)
    : GraphicalObject(owner), radii(r), segments(n), configuration(config)
{
    mapping = caller;
    // The count divides both angles, so a value below 1 leaves no mesh.
    if (n < 1)
        return;
    const std::int64_t side = std::int64_t(n) + 1;
    mesh = CreateIndexedMesh(owner, side * side, n * side * 2, kPrimitiveTriangleStrip, configuration);
    if (!mesh)
        return;
    const float pi = std::numbers::pi_v<float>;
    for (std::int32_t i = 0; i <= n; ++i) {
        for (std::int32_t k = 0; k <= n; ++k) {
            const float phi = 2 * pi * static_cast<float>(k) / static_cast<float>(n);
            const float theta = pi * static_cast<float>(i) / static_cast<float>(n);
            float* p = mesh->positions + 3 * (k + i * (n + 1));
            // For n = 4, row 2 and column 1 have theta = phi = pi / 2, so the vertex is (0, ry, 0)
            // up to rounding. In the first and last rows sin(theta) vanishes and the whole row
            // gathers at a pole.
            p[0] = r.x * std::cos(phi) * std::sin(theta);
            p[1] = r.y * std::sin(phi) * std::sin(theta);
            p[2] = r.z * std::cos(theta);
        }
    }
    mesh->UpdatePositions();
    NormalsFromPositions();
    WriteBandIndices(n, n);
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
        Sphere::SetTextureCoordinates(set, Vector2(1, 1), Vector2(0, 0));
    SetColor(Color(1, 1, 1, 1));
}

void Sphere::SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start)
{
    WriteLatticeCoordinates(set, segments, segments, end.x, end.y, start.x, start.y, false);
}

void Sphere::SetColor(const Color& color)
{
    FillColor(color);
}

} // namespace GPU
