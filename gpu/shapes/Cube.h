// A cube of the given edge length centred on the origin: 36 vertices, two
// triangles per face, each face with its own normal and texture
// coordinates (0, 0) to (1, 1).
#pragma once

#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mesh.h"

namespace GPU {

class Cube : public GraphicalObject {
public:
    // The mapping is the caller's and is never deleted here.
    Cube(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration, float edgeLength);

    virtual void SetColor(const Color& color);
    virtual void Build();

    float edgeLength;
    MeshArraysConfiguration configuration;
};

} // namespace GPU
