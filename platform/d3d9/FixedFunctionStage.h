// The least fixed-function stage that a program with only one shader needs:
// a vertex stage that transforms positions by world x view x projection and
// passes the diffuse colour and texture coordinate sets on to exactly the
// inputs that the pixel shader reads, and a pixel stage that outputs the
// diffuse colour the vertex shader writes (white without one). Lighting and
// the texture-stage operations are not emulated here.
#pragma once

#include "platform/d3d9/Semantics.h"

#include <cstdint>
#include <string>

namespace d3d9 {

// The uniform location of the world-view-projection matrix of the vertex stage.
constexpr int kFixedTransformUniform = 1;

// varyings: per location, the components the other stage reads or writes.
std::string FixedVertexStageGlsl(const std::uint8_t* pixelInputs);
std::string FixedPixelStageGlsl(const std::uint8_t* vertexOutputs);

} // namespace d3d9
