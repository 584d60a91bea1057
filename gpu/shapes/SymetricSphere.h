// A Sphere whose texture runs around it there and back, so that the two
// halves mirror each other and the seam shows no edge.
#pragma once

#include "gpu/shapes/Sphere.h"

namespace GPU {

class SymetricSphere : public Sphere {
public:
    SymetricSphere(Renderer* renderer, Mapping* mapping, const MeshArraysConfiguration& configuration,
                   const Vector3& radii, std::int32_t segments);

    void SetTextureCoordinates(std::uint8_t set, const Vector2& end, const Vector2& start) override;
};

} // namespace GPU
