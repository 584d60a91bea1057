/*
 * Sweeps a tube cross-section around a ring and stores the result as a lattice of (w + 1) x (h +
 * 1) vertices, drawn as one strip. The last column and the last row fall on the first ones, which
 * closes the surface while leaving each copy its own texture coordinates. Everything is built in
 * the constructor; counts below one leave it without a mesh.
 */
#include "gpu/shapes/Donut.h"

#include "gpu/d3d/MeshD3D.h"

#include <cmath>
#include <numbers>

namespace GPU {

Donut::Donut(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config, const Vector3& ring,
             const Vector2& tube, const IntSize& cells)
    : GraphicalObject(owner), ringRadii(ring), tubeRadii(tube), subdivisions(cells), configuration(config)
{
    mapping = caller;
    const std::int32_t w = cells.width, h = cells.height;
    if (w < 1 || h < 1)
        return;
    const std::int64_t columns = std::int64_t(w) + 1;
    mesh = CreateIndexedMesh(owner, columns * (h + 1), h * columns * 2, kPrimitiveTriangleStrip, configuration);
    if (!mesh)
        return;
    const float pi = std::numbers::pi_v<float>;
    for (std::int32_t i = 0; i <= h; ++i) {
        for (std::int32_t o = 0; o <= w; ++o) {
            const float phi = 2 * pi * static_cast<float>(o) / static_cast<float>(w);
            const float theta = 2 * pi * static_cast<float>(i) / static_cast<float>(h);
            float* p = mesh->positions + 3 * (o + i * (w + 1));
            // theta turns within the tube and phi around the ring; tube.x reaches outward and
            // tube.y along the x axis. With ring (3, 3) and tube (1, 1), phi = 0 gives z = 4 at
            // theta = 0 and z = 2 at theta = pi.
            p[0] = tube.y * std::sin(theta);
            p[1] = (ring.y + tube.x * std::cos(theta)) * std::sin(phi);
            p[2] = (ring.x + tube.x * std::cos(theta)) * std::cos(phi);
        }
    }
    mesh->UpdatePositions();
    // Reads the positions just written, so it must stay after the loop.
    NormalsFromPositions();
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
        Donut::SetTextureCoordinates(set, Vector2(1, 1), Vector2(0, 0));
    WriteBandIndices(w, h);
    SetColor(Color(1, 1, 1, 1));
}

void Donut::SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start)
{
    WriteLatticeCoordinates(set, subdivisions.width, subdivisions.height, end.x, end.y, start.x, start.y, false);
}

void Donut::SetColor(const Color& color)
{
    FillColor(color);
}

} // namespace GPU
