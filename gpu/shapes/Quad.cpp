/*
 * Spreads a lattice over a flat rectangle, starting at the top left, and writes its own strip
 * indices, since its side edges do not meet and the shared band routine would draw triangles
 * across it. The constructor stores the mapping and builds at once. Coordinates and colour can be
 * rewritten later through the setters, which leave positions and indices as they are.
 */
#include "gpu/shapes/Quad.h"

#include "gpu/d3d/MeshD3D.h"

namespace GPU {

Quad::Quad(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config, const IntSize& cells,
           const Vector2& dimensions)
    : GraphicalObject(owner), size(dimensions), subdivisions(cells), configuration(config)
{
    mapping = caller;
    Build();
}

void Quad::Build()
{
    const std::int32_t c = subdivisions.width, r = subdivisions.height;
    if (c < 1 || r < 1)
        return;
    // Two indices per column and band, and four between two bands.
    const std::int64_t columns = std::int64_t(c) + 1;
    // For c = 2 and r = 2 this is 2 x 3 x 2 + 1 x 4 = 16 indices; the count must match what the
    // loop below writes.
    mesh = CreateIndexedMesh(renderer, columns * (r + 1), r * columns * 2 + (std::int64_t(r) - 1) * 4, kPrimitiveTriangleStrip,
                             configuration);
    if (!mesh)
        return;
    const float W = size.x, H = size.y;
    for (std::int32_t i = 0; i <= r; ++i) {
        for (std::int32_t j = 0; j <= c; ++j) {
            float* p = mesh->positions + 3 * (j + i * (c + 1));
            // The size is the full extent here, not half of it: W = 4 and c = 2 give x = -2, 0, 2.
            p[0] = W * static_cast<float>(j) / static_cast<float>(c) - W / 2;
            p[1] = H / 2 - H * static_cast<float>(i) / static_cast<float>(r);
            p[2] = 0;
        }
    }
    mesh->UpdatePositions();
    FillFrontNormals();
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
        SetTextureCoordinates(set, Vector2(1, 1), Vector2(0, 0));
    std::int32_t at = 0;
    for (std::int32_t b = 0; b < r; ++b) {
        // Joins come before every band but the first, so none trails the strip. For c = 2, band 1
        // opens with 2, 2, 3, 3: the last vertex of the upper row, then the band's own first
        // vertex, each doubled so that the triangles between have no area.
        if (b > 0) {
            for (int twice = 0; twice < 2; ++twice)
                mesh->SetIndex(at++, static_cast<std::uint32_t>(c + (c + 1) * (b - 1)));
            for (int twice = 0; twice < 2; ++twice)
                mesh->SetIndex(at++, static_cast<std::uint32_t>((c + 1) * b));
        }
        for (std::int32_t k = 0; k <= c; ++k) {
            mesh->SetIndex(at++, static_cast<std::uint32_t>(k + (c + 1) * b));
            mesh->SetIndex(at++, static_cast<std::uint32_t>(k + (c + 1) * (b + 1)));
        }
    }
    mesh->UpdateIndices();
    SetColor(Color(1, 1, 1, 1));
}

void Quad::SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start)
{
    WriteLatticeCoordinates(set, subdivisions.width, subdivisions.height, end.x, end.y, start.x, start.y, false);
}

void Quad::SetColor(const Color& color)
{
    FillColor(color);
}

} // namespace GPU
