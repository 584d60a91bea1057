/*
 * Builds on the base sphere and rewrites its texture coordinates over the same segment lattice,
 * with mirroring switched on.
 */
#include "gpu/shapes/SymetricSphere.h"

#include "gpu/drawing/Mesh.h"

namespace GPU {

SymetricSphere::SymetricSphere(Renderer* owner, Mapping* caller, const MeshArraysConfiguration& config,
                               const Vector3& r, std::int32_t n)
    : Sphere(owner, caller, config, r, n)
{
    // A virtual call made while the base constructs cannot reach this class, so the sets are
    // written here.
    if (mesh && segments >= 1)
        for (std::uint8_t set = 0; set < mesh->textureCoordinateSetCount; ++set)
            SymetricSphere::SetTextureCoordinates(set, Vector2(1, 1), Vector2(0, 0));
}

void SymetricSphere::SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start)
{
    WriteLatticeCoordinates(set, segments, segments, end.x, end.y, start.x, start.y, true);
}

} // namespace GPU
