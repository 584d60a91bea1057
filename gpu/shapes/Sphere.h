// An ellipsoid of radii (rx, ry, rz) as one indexed triangle strip over
// n x n bands of longitude and latitude; the poles lie on the z axis and
// the first and last columns meet on one seam.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

namespace GPU {

class Sphere : public GraphicalObject {
public:
    // The mapping is the caller's and is never deleted here.
    Sphere(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration, const Vector3& radii,
           std::int32_t segments);

    // u from start.x to end.x around, v from start.y to end.y pole to pole.
    virtual void SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start);
    void SetColor(const Color& color);

    Vector3 radii;
    std::int32_t segments;
    MeshArraysConfiguration configuration;
};

} // namespace GPU
