// The fixed-function pipeline as GLSL: a vertex stage and a pixel stage
// generated from the device's states and cached by the key that those
// states give.
//
// Vertex stage: position times world x view x projection; the diffuse
// colour (white when the vertex has none), lit when lighting is on by every
// enabled directional light as diffuse x light colour x max(0, N . -L),
// with N the normal through the world matrix, not renormalised, and L the
// light's direction (point and spot lights add nothing, ambient and
// specular lighting are left out, and the material is white); the texture
// coordinate sets pass on unchanged.
//
// Pixel stage: the texture stages in order, each combining its arguments by
// its colour and alpha operations; the first stage whose colour operation is
// Disable ends the chain (the diffuse colour comes out when stage 0 does),
// stage n reads the coordinate set its TexCoordIndex names, and a stage
// without a texture reads (0, 0, 0, 1). Results are clamped to 0..1 after
// every stage.
//
// Either stage can also stand in for the half a shader program lacks: the
// vertex stage then writes exactly the inputs the pixel shader reads, and
// the pixel stage outputs the diffuse colour the vertex shader writes
// (white without one), without texture stages.
#pragma once

#include "platform/d3d9/Semantics.h"
#include "platform/d3d9/Types.h"

#include <array>
#include <cstdint>
#include <string>

namespace d3d9 {

// Uniform locations of the vertex stage (the half-pixel shift is at
// kHalfPixelUniform).
constexpr int kFixedTransformUniform = 1;
constexpr int kFixedWorldUniform = 2;
constexpr int kFixedLightCountUniform = 3;
constexpr int kFixedLightColourUniform = 4;      // kMaxActiveLights locations
constexpr int kFixedLightDirectionUniform = 12;  // kMaxActiveLights locations

struct FixedStage {
    std::uint32_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    std::uint32_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    std::uint32_t texCoordIndex = 0;
    std::uint32_t textureDimensions = 0;  // 0 without a texture, 2, or 3 for a volume
};

struct FixedVertexState {
    std::uint32_t fvf = 0;
    bool lighting = false;
    // Per varying location, the components to write.
    std::uint8_t outputs[kVaryingLocations] = {};
};

struct FixedPixelState {
    // Per varying location, the components the vertex side writes.
    std::uint8_t inputs[kVaryingLocations] = {};
    bool passThrough = false;  // the half of a program with a vertex shader
    int stageCount = 0;        // stages before the first disabled one
    FixedStage stages[kMaxTextureStages];
};

// The values that the two fixed-function stages pass between them: the
// diffuse colour and the eight coordinate sets, four components each.
void StandardFixedVaryings(std::uint8_t* varyings);

// Keys that tell two states apart exactly where their programs differ.
using FixedKey = std::array<std::uint32_t, 2 + kVaryingLocations + 8 * kMaxTextureStages>;
FixedKey MakeKey(const FixedVertexState& state);
FixedKey MakeKey(const FixedPixelState& state);

std::string FixedVertexGlsl(const FixedVertexState& state);
std::string FixedPixelGlsl(const FixedPixelState& state);

} // namespace d3d9
