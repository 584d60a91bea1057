/*
 * Reuses the tube's whole geometry and replaces only its texture coordinates with mirrored ones,
 * so that u returns to its start at the seam.
 */
#include "gpu/shapes/SymetricCylinder.h"

#include "gpu/drawing/Mesh.h"

namespace GPU {

SymetricCylinder::SymetricCylinder(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config,
                                   const Vector3& shape, const IntSize& cells)
    : Cylinder(owner, caller, config, shape, cells)
{
    // While the base constructor ran, it wrote the plain coordinates; this pass overwrites them.
    // The mesh is null if the base refused the subdivisions.
    if (mesh)
        for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
            SymetricCylinder::SetTextureCoordinates(set, Vector2(1, 1), Vector2(0, 0));
}

void SymetricCylinder::SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start)
{
    WriteLatticeCoordinates(set, subdivisions.width, subdivisions.height, end.x, end.y, start.x, start.y, true);
}

} // namespace GPU
