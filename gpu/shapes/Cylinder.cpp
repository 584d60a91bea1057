/*
 * Lays a lattice of (s + 1) x (h + 1) vertices over the tube and strings it into one strip with
 * the base class's helpers. The constructor does all the building: positions first, then the
 * normals derived from them, while the later setters only rewrite coordinates or colours of the
 * existing mesh.
 */
#include "gpu/shapes/Cylinder.h"

#include "gpu/d3d/MeshD3D.h"

#include <cmath>
#include <numbers>

namespace GPU {

Cylinder::Cylinder(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config, const Vector3& shape,
                   const IntSize& cells)
    : GraphicalObject(owner), radiiAndHeight(shape), subdivisions(cells), configuration(config)
{
    mapping = caller;
    // Both counts are divisors below, so zero or less leaves the shape without a mesh, which
    // IsSound reports.
    const std::int32_t s = cells.width, h = cells.height;
    if (s < 1 || h < 1)
        return;
    // Column s repeats the place of column 0 so that u can end at 1 there while it starts at 0.
    // The 64-bit type keeps the products below from overflowing.
    const std::int64_t columns = std::int64_t(s) + 1;
    mesh = CreateIndexedMesh(owner, (h + 1) * columns, h * columns * 2, kPrimitiveTriangleStrip, configuration);
    if (!mesh)
        return;
    const float pi = std::numbers::pi_v<float>;
    const float rx = shape.x, ry = shape.y, L = shape.z;
    for (std::int32_t i = 0; i <= h; ++i) {
        for (std::int32_t k = 0; k <= s; ++k) {
            const float phi = 2 * pi * static_cast<float>(k) / static_cast<float>(s);
            float* p = mesh->positions + 3 * (k + i * (s + 1));
            p[0] = rx * std::cos(phi) + ry * std::sin(phi);
            p[1] = rx * std::cos(phi) - ry * std::sin(phi);
            // Centres the tube: L = 2 and h = 4 give z = -1, -0.5, 0, 0.5, 1.
            p[2] = L * static_cast<float>(i) / static_cast<float>(h) - L / 2;
        }
    }
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
        Cylinder::SetTextureCoordinates(set, Vector2(1, 1), Vector2(0, 0));
    mesh->UpdatePositions();
    NormalsFromPositions();
    WriteBandIndices(s, h);
    SetColor(Color(1, 1, 1, 1));
}

void Cylinder::SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start)
{
    WriteLatticeCoordinates(set, subdivisions.width, subdivisions.height, end.x, end.y, start.x, start.y, false);
}

void Cylinder::SetColor(const Color& color)
{
    FillColor(color);
}

} // namespace GPU
