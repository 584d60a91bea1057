/*
 * Generates GLSL source as plain strings; nothing is compiled here. Both generators read a table
 * with one component count per varying location, where 0 means the other stage does not use that
 * location. The vertex generator declares an output of the same width for each location in use and
 * fills it from a vertex attribute or with zeros, while the pixel generator looks only at the
 * first colour location.
 */
#include "platform/d3d9/FixedFunctionStage.h"

namespace d3d9 {
namespace {

std::string TypeOf(int components)
{
    // GLSL has no vec1, so one component becomes float; 3 gives vec3.
    return components == 1 ? "float" : "vec" + std::to_string(components);
}

std::string Swizzle(int components)
{
    return components == 1 ? ".x" : components == 2 ? ".xy" : components == 3 ? ".xyz" : "";
}

} // namespace

std::string FixedVertexStageGlsl(const std::uint8_t* pixelInputs)
{
    std::string text = "#version 450\nout gl_PerVertex\n{\n    vec4 gl_Position;\n};\n";
    // The offset is multiplied by w in main, so that it is still a constant shift after the
    // perspective divide.
    text += "layout(location = " + std::to_string(kHalfPixelUniform) + ") uniform vec2 pavo_halfPixel;\n";
    text += "layout(location = " + std::to_string(kFixedTransformUniform) + ") uniform mat4 pavo_transform;\n";
    text += "layout(location = " + std::to_string(kPositionAttribute) + ") in vec4 pavo_inPosition;\n";
    // Declarations and assignments come from the same loop, but the assignments must land inside
    // main, so they are gathered apart.
    std::string body;
    for (int location = 0; location < kVaryingLocations; ++location) {
        const int c = pixelInputs[location];
        if (c == 0)
            continue;
        // Stays -1 when no attribute feeds the location. The output is still declared and zeroed,
        // so the pixel shader's input has a matching output.
        int attribute = -1;
        if (location >= kFirstTexCoordVarying && location < kFirstTexCoordVarying + 8)
            attribute = kFirstTexCoordAttribute + location - kFirstTexCoordVarying;
        else if (location == kFirstColorVarying || location == kFirstColorVarying + 1)
            attribute = kDiffuseAttribute + location - kFirstColorVarying;
        const std::string name = "pavo_out" + std::to_string(location);
        text += "layout(location = " + std::to_string(location) + ") out " + TypeOf(c) + " " + name + ";\n";
        if (attribute >= 0) {
            const std::string in = "pavo_in" + std::to_string(attribute);
            text += "layout(location = " + std::to_string(attribute) + ") in vec4 " + in + ";\n";
            body += "    " + name + " = " + in + Swizzle(c) + ";\n";
        } else {
            body += "    " + name + " = " + TypeOf(c) + "(0.0);\n";
        }
    }
    // Row vectors times the row-major matrix, uploaded untransposed.
    text += "void main()\n{\n    gl_Position = pavo_transform * vec4(pavo_inPosition.xyz, 1.0);\n" + body +
            "    gl_Position.xy += pavo_halfPixel * gl_Position.w;\n}\n";
    return text;
}

std::string FixedPixelStageGlsl(const std::uint8_t* vertexOutputs)
{
    std::string text = "#version 450\nlayout(location = 0) out vec4 pavo_colour;\n";
    const int c = vertexOutputs[kFirstColorVarying];
    std::string value = "vec4(1.0)";
    if (c > 0) {
        text += "layout(location = " + std::to_string(kFirstColorVarying) + ") in " + TypeOf(c) + " pavo_diffuse;\n";
        // Missing colour components become 0 and a missing alpha 1, so two components give (x, y,
        // 0, 1).
        value = c == 4 ? "pavo_diffuse" : c == 3 ? "vec4(pavo_diffuse, 1.0)" : c == 2 ? "vec4(pavo_diffuse, 0.0, 1.0)"
                                                                              : "vec4(pavo_diffuse, 0.0, 0.0, 1.0)";
    }
    return text + "void main()\n{\n    pavo_colour = " + value + ";\n}\n";
}

} // namespace d3d9
