// A flat rectangle of width x height centred on the origin, subdivided into
// columns x rows cells: one indexed triangle strip whose row bands are
// joined by degenerate triangles, as GPUGrid joins them.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

namespace GPU {

class Quad : public GraphicalObject {
public:
    // The mapping is the caller's and is never deleted here.
    Quad(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration,
         const IntSize& subdivisions, const Vector2& size);

    // u from start.x to end.x across the columns, v from start.y to end.y
    // down the rows.
    virtual void SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start);
    virtual void SetColor(const Color& color);
    virtual void Build();

    Vector2 size;  // width, height
    IntSize subdivisions;  // columns, rows
    MeshArraysConfiguration configuration;
};

} // namespace GPU
