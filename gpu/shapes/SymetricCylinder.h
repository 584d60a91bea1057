// A Cylinder whose texture runs around it there and back, so that the two
// halves mirror each other and the seam shows no edge.
#pragma once

#include "gpu/shapes/Cylinder.h"

namespace GPU {

class SymetricCylinder : public Cylinder {
public:
    SymetricCylinder(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration,
                     const Vector3& radiiAndHeight, const IntSize& subdivisions);

    void SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start) override;
};

} // namespace GPU
