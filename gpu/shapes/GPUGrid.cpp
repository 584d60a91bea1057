/*
 * Fills a rectangle's lattice row by row from the top left and links the row bands into a single
 * strip. The base constructor runs first because the build reads the size, texel offset and
 * configuration it inherits. A grid with no columns or no rows gets no mesh.
 */
#include "gpu/shapes/GPUGrid.h"

#include "gpu/d3d/MeshD3D.h"

namespace GPU {

GPUGrid::GPUGrid(Renderer* owner, std::uint8_t stages, const MeshArraysConfiguration& config, const IntSize& cells,
                 const Vector2& halfSize)
    : TexturedRectangle(owner, stages, config, halfSize), grid(cells)
{
    Build();
}

void GPUGrid::Build()
{
    const std::int32_t w = grid.width, h = grid.height;
    if (w < 1 || h < 1)
        return;
    const std::int64_t columns = std::int64_t(w) + 1;
    // Per band 2 indices for each of the w + 1 columns plus 4 joining ones: w = 2 and h = 2 need 2
    // x (3 + 2) x 2 = 20.
    mesh = CreateIndexedMesh(renderer, columns * (h + 1), h * (columns + 2) * 2, kPrimitiveTriangleStrip, configuration);
    if (!mesh)
        return;
    const float W = size.x, H = size.y;
    for (std::int32_t i = 0; i <= h; ++i) {
        for (std::int32_t j = 0; j <= w; ++j) {
            float* p = mesh->positions + 3 * (j + i * (w + 1));
            // The size holds half extents, hence the factor 2: W = 1 and w = 2 give x = -1, 0, 1
            // before the offset, which shifts all vertices alike.
            p[0] = 2 * W * static_cast<float>(j) / static_cast<float>(w) - W + texelOffset.x;
            p[1] = H - 2 * H * static_cast<float>(i) / static_cast<float>(h) + texelOffset.y;
            p[2] = 0;
        }
    }
    mesh->UpdatePositions();
    FillFrontNormals();
    for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
        WriteLatticeCoordinates(set, w, h, 1, 1, 0, 0, false);
    std::int32_t at = 0;
    for (std::int32_t b = 0; b < h; ++b) {
        for (std::int32_t k = 0; k <= w; ++k) {
            mesh->SetIndex(at++, static_cast<std::uint32_t>(k + (w + 1) * b));
            mesh->SetIndex(at++, static_cast<std::uint32_t>(k + (w + 1) * (b + 1)));
        }
        // Degenerate triangles join this band to the next.
        for (int twice = 0; twice < 2; ++twice)
            mesh->SetIndex(at++, static_cast<std::uint32_t>(w + (w + 1) * b));
        // With w = 2 the first band ends 2, 5, then 2, 2, 3, 3, and the next starts 3, 6. Four
        // extra indices are an even number, so the winding does not flip between bands. The last
        // band writes them too, as the index count expects.
        for (int twice = 0; twice < 2; ++twice)
            mesh->SetIndex(at++, static_cast<std::uint32_t>((w + 1) * (b + 1)));
    }
    mesh->UpdateIndices();
    SetColor(Color(1, 1, 1, 1));
}

} // namespace GPU
