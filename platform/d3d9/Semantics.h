// How vertex data and the values passed from vertex to pixel shaders meet
// over GL: by semantic, each semantic having one fixed GL location. Compiled
// shaders, the fixed-function stages and the vertex formats all take their
// locations from here.
#pragma once

#include <string>

namespace d3d9 {

// A semantic split into its name (upper case) and index: "TEXCOORD3" is
// ("TEXCOORD", 3), "COLOR" is ("COLOR", 0).
struct Semantic {
    std::string name;
    int index = 0;
};
Semantic ParseSemantic(const std::string& text);

// Vertex attributes, -1 for a semantic a vertex cannot carry.
int VertexInputLocation(const Semantic& semantic);
// Values from the vertex to the pixel stage (TEXCOORD0-9, COLOR0-1, FOG,
// NORMAL0-1, TANGENT, BINORMAL), -1 for any other.
int VaryingLocation(const Semantic& semantic);

constexpr int kPositionAttribute = 0;
constexpr int kNormalAttribute = 1;
constexpr int kDiffuseAttribute = 2;
constexpr int kSpecularAttribute = 3;
constexpr int kFirstTexCoordAttribute = 4;  // sets 0-7
constexpr int kFirstTexCoordVarying = 0;
constexpr int kFirstColorVarying = 10;
constexpr int kVaryingLocations = 17;

// The uniform location of the half-pixel shift in every vertex program.
constexpr int kHalfPixelUniform = 0;
// How every vertex program ends: the device's half-pixel shift puts pixel
// centres where Direct3D 9 has them, then y turns over from Direct3D's clip
// space (y up, the top row first in memory) to GL's with its window origin
// at the bottom, where row 0 of a target is window row 0 (see Device.h).
constexpr const char* kClipSpaceEnding = "    gl_Position.xy += pavo_halfPixel * gl_Position.w;\n"
                                         "    gl_Position.y = -gl_Position.y;\n";
// Uniform-block bindings of the constant registers of each stage.
constexpr int kVertexConstantBinding = 0;
constexpr int kPixelConstantBinding = 1;

} // namespace d3d9
