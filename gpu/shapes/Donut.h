// A torus around the x axis (its ring lies in the y-z plane) as one indexed
// triangle strip: w columns around the ring, h rows around the tube.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

namespace GPU {

class Donut : public GraphicalObject {
public:
    // ringRadii: only x and y are read. The mapping is the caller's and is
    // never deleted here.
    Donut(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration, const Vector3& ringRadii,
          const Vector2& tubeRadii, const IntSize& subdivisions);

    // u from start.x to end.x around the ring, v from start.y to end.y
    // around the tube.
    virtual void SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start);
    void SetColor(const Color& color);

    Vector3 ringRadii;
    Vector2 tubeRadii;
    IntSize subdivisions;
    MeshArraysConfiguration configuration;
};

} // namespace GPU
