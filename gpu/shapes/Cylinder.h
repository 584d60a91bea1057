// An open tube along the z axis as one indexed triangle strip: s segments
// around, h rows along its length L, centred on the origin.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

namespace GPU {

class Cylinder : public GraphicalObject {
public:
    // radiiAndHeight: (rx, ry, L); subdivisions: segments around, rows along.
    // The mapping is the caller's and is never deleted here.
    Cylinder(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration,
             const Vector3& radiiAndHeight, const IntSize& subdivisions);

    // u from start.x to end.x around, v from start.y to end.y along.
    virtual void SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start);
    void SetColor(const Color& color);

    Vector3 radiiAndHeight;
    IntSize subdivisions;
    MeshArraysConfiguration configuration;
};

} // namespace GPU
