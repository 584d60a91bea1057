/*
 * Turns fixed-function state into GLSL source and into the keys under which the finished programs
 * are cached. Both generators collect declarations in `text` and statements in `body` and join
 * them at the end, so a declaration can be added the moment a statement needs it. The two stages
 * meet at the varying locations: the vertex state's outputs and the pixel state's inputs give a
 * component count for each, and 0 leaves that location undeclared. State that changes the
 * generated text has to be in the key too.
 */
#include "platform/d3d9/FixedFunction.h"

namespace d3d9 {
namespace {

constexpr std::uint32_t kTaSourceMask = 0xF;
constexpr std::uint32_t kTaSpecular = 0x4;
constexpr std::uint32_t kTaComplement = 0x10;

std::string TypeOf(int components)
{
    return components == 1 ? "float" : "vec" + std::to_string(components);
}

std::string Swizzle(int components)
{
    return components == 1 ? ".x" : components == 2 ? ".xy" : components == 3 ? ".xyz" : "";
}

// A value of `components` floats widened to vec4 the way vertex data is:
// missing components 0, a missing w 1.
std::string Widen(const std::string& value, int components)
{
    switch (components) {
    case 1: return "vec4(" + value + ", 0.0, 0.0, 1.0)";
    case 2: return "vec4(" + value + ", 0.0, 1.0)";
    case 3: return "vec4(" + value + ", 1.0)";
    default: return value;
    }
}

std::string Location(int location)
{
    return "layout(location = " + std::to_string(location) + ") ";
}

// `texel` is the name of the stage's sampled value. The result is a plain name, a parenthesised
// expression or a vec4 constructor, so callers can append a swizzle directly. Complement comes
// before alpha replication: diffuse with both flags gives vec4((vec4(1.0) - diffuse).a).
std::string Argument(std::uint32_t argument, const std::string& texel)
{
    std::string value;
    switch (argument & kTaSourceMask) {
    case kTaDiffuse: value = "diffuse"; break;
    case kTaCurrent: value = "current"; break;
    case kTaTexture: value = texel; break;
    case kTaSpecular: value = "specular"; break;
    default: value = "vec4(1.0)"; break;  // texture factor and temporaries: not kept
    }
    if (argument & kTaComplement)
        value = "(vec4(1.0) - " + value + ")";
    if (argument & kTaAlphaReplicate)
        value = "vec4(" + value + ".a)";
    return value;
}

// The operation on two arguments of the channels `channels` (".rgb" or ".a").
std::string Operation(std::uint32_t op, const std::string& a1, const std::string& a2, const std::string& channels)
{
    const std::string x = a1 + channels, y = a2 + channels;
    switch (static_cast<TextureOp>(op)) {
    case TextureOp::SelectArg2: return y;
    case TextureOp::Modulate: return x + " * " + y;
    case TextureOp::Add: return x + " + " + y;
    case TextureOp::Subtract: return x + " - " + y;
    case TextureOp::DotProduct3: {
        // Each channel is shifted from 0..1 to -0.5..0.5, and the factor 4 restores the range: (1,
        // 0.5, 0.5) with itself gives 4 * 0.25 = 1.
        const std::string dot = "clamp(4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5), 0.0, 1.0)";
        return channels == ".a" ? dot : "vec3(" + dot + ")";
    }
    default: return x;  // SelectArg1, and values no caller uses
    }
}

// Whether the operation reads the stage's texture among the arguments it uses.
bool ReadsTexture(std::uint32_t op, std::uint32_t argument1, std::uint32_t argument2)
{
    const auto isTexture = [](std::uint32_t a) { return (a & kTaSourceMask) == kTaTexture; };
    switch (static_cast<TextureOp>(op)) {
    case TextureOp::Disable: return false;
    case TextureOp::SelectArg1: return isTexture(argument1);
    case TextureOp::SelectArg2: return isTexture(argument2);
    default: return isTexture(argument1) || isTexture(argument2);
    }
}

} // namespace

void StandardFixedVaryings(std::uint8_t* varyings)
{
    for (int location = 0; location < kVaryingLocations; ++location)
        varyings[location] = 0;
    for (int set = 0; set < 8; ++set)
        varyings[kFirstTexCoordVarying + set] = 4;
    varyings[kFirstColorVarying] = 4;
}

FixedKey MakeKey(const FixedVertexState& state)
{
    FixedKey key{};
    key[0] = state.fvf & (kFvfNormal | kFvfDiffuse | kFvfSpecular | kFvfTexCountMask | 0xFFFF0000u);
    key[1] = state.lighting ? 1 : 0;
    for (int i = 0; i < kVaryingLocations; ++i)
        key[2 + static_cast<std::size_t>(i)] = state.outputs[i];
    return key;
}

// `passThrough` is left out because FixedPixelGlsl does not read it: such a state has no stages,
// and its text equals that of a chain disabled at stage 0 with the same inputs.
FixedKey MakeKey(const FixedPixelState& state)
{
    FixedKey key{};
    key[0] = 0;
    key[1] = static_cast<std::uint32_t>(state.stageCount);
    for (int i = 0; i < kVaryingLocations; ++i)
        key[2 + static_cast<std::size_t>(i)] = state.inputs[i];
    // Each stage takes eight slots, so stage 1 starts at 2 + kVaryingLocations + 8. The size of
    // FixedKey counts on the same eight; a new FixedStage field needs both changed.
    std::size_t k = 2 + kVaryingLocations;
    for (int s = 0; s < state.stageCount; ++s) {
        const FixedStage& stage = state.stages[s];
        for (std::uint32_t value : {stage.colorOp, stage.colorArg1, stage.colorArg2, stage.alphaOp, stage.alphaArg1,
                                    stage.alphaArg2, stage.texCoordIndex, stage.textureDimensions})
            key[k++] = value;
    }
    return key;
}

std::string FixedVertexGlsl(const FixedVertexState& state)
{
    // A vertex stage linked as a program of its own has to redeclare gl_PerVertex with the members
    // it writes.
    std::string text = "#version 450\nout gl_PerVertex\n{\n    vec4 gl_Position;\n};\n";
    text += Location(kHalfPixelUniform) + "uniform vec2 pavo_halfPixel;\n";
    text += Location(kFixedTransformUniform) + "uniform mat4 pavo_transform;\n";
    text += Location(kPositionAttribute) + "in vec4 pavo_inPosition;\n";
    text += Location(kDiffuseAttribute) + "in vec4 pavo_inDiffuse;\n";
    text += Location(kSpecularAttribute) + "in vec4 pavo_inSpecular;\n";
    const bool normals = (state.fvf & kFvfNormal) != 0;
    // Row vectors times the row-major matrices, uploaded untransposed.
    std::string body = "    gl_Position = pavo_transform * vec4(pavo_inPosition.xyz, 1.0);\n";
    if (state.lighting) {
        text += Location(kFixedWorldUniform) + "uniform mat4 pavo_world;\n";
        text += Location(kFixedLightCountUniform) + "uniform int pavo_lightCount;\n";
        // An array takes one location per element. Colours start at 4 and directions at 12, so
        // kMaxActiveLights may be at most 8.
        text += Location(kFixedLightColourUniform) + "uniform vec4 pavo_lightColour[" +
                std::to_string(kMaxActiveLights) + "];\n";
        text += Location(kFixedLightDirectionUniform) + "uniform vec3 pavo_lightDirection[" +
                std::to_string(kMaxActiveLights) + "];\n";
        if (normals) {
            text += Location(kNormalAttribute) + "in vec3 pavo_inNormal;\n";
            // The inverse transpose keeps normals perpendicular under any world matrix.
            body += "    vec3 normal = inverse(transpose(mat3(pavo_world))) * pavo_inNormal;\n";
        } else {
            // With a zero normal each dot product is 0, so a lit vertex without normals comes out
            // black and keeps its diffuse alpha.
            body += "    vec3 normal = vec3(0.0);\n";
        }
        // A light shining along +z on a normal of (0, 0, -1) gives a dot product of 1 and adds its
        // full colour; one from behind gives a negative value, which max turns to 0. The sum may
        // exceed 1 and is clamped only after the product with diffuse.
        body += "    vec3 lit = vec3(0.0);\n"
                "    for (int i = 0; i < pavo_lightCount; ++i)\n"
                "        lit += pavo_lightColour[i].rgb * max(0.0, dot(normal, -pavo_lightDirection[i]));\n"
                "    vec4 colour = clamp(vec4(pavo_inDiffuse.rgb * lit, pavo_inDiffuse.a), 0.0, 1.0);\n";
    } else {
        body += "    vec4 colour = pavo_inDiffuse;\n";
    }
    for (int location = 0; location < kVaryingLocations; ++location) {
        const int c = state.outputs[location];
        if (c == 0)
            continue;
        const std::string name = "pavo_out" + std::to_string(location);
        text += Location(location) + "out " + TypeOf(c) + " " + name + ";\n";
        std::string value;
        // Coordinate set n is read from attribute kFirstTexCoordAttribute + n as a vec4 and cut to
        // the components wanted, so c = 2 writes its .xy to a vec2.
        if (location >= kFirstTexCoordVarying && location < kFirstTexCoordVarying + 8) {
            const int attribute = kFirstTexCoordAttribute + location - kFirstTexCoordVarying;
            const std::string in = "pavo_in" + std::to_string(attribute);
            text += Location(attribute) + "in vec4 " + in + ";\n";
            value = in + Swizzle(c);
        } else if (location == kFirstColorVarying) {
            value = "colour" + Swizzle(c);
        } else if (location == kFirstColorVarying + 1) {
            value = "pavo_inSpecular" + Swizzle(c);
        } else {
            // A location with no source in the vertex data still gets a value, since a pixel
            // shader that reads it would otherwise find it undefined.
            value = TypeOf(c) + "(0.0)";
        }
        body += "    " + name + " = " + value + ";\n";
    }
    return text + "void main()\n{\n" + body + kClipSpaceEnding + "}\n";
}

std::string FixedPixelGlsl(const FixedPixelState& state)
{
    std::string text = "#version 450\nlayout(location = 0) out vec4 pavo_colour;\n";
    // Calling this has a side effect: it adds the declaration to `text`. A location without
    // components declares nothing and yields `otherwise`.
    const auto input = [&](int location, const std::string& name, const std::string& otherwise) {
        const int c = state.inputs[location];
        if (c == 0)
            return otherwise;
        text += Location(location) + "in " + TypeOf(c) + " " + name + ";\n";
        return Widen(name, c);
    };
    std::string body = "    vec4 diffuse = " + input(kFirstColorVarying, "pavo_diffuse", "vec4(1.0)") + ";\n";
    body += "    vec4 specular = " + input(kFirstColorVarying + 1, "pavo_specular", "vec4(1.0)") + ";\n";
    body += "    vec4 current = diffuse;\n";
    bool coordinateDeclared[8] = {};
    for (int s = 0; s < state.stageCount; ++s) {
        const FixedStage& stage = state.stages[s];
        const std::string texel = "texel" + std::to_string(s);
        if (stage.textureDimensions == 0) {
            // Read only by operations that pass the current value on instead.
            body += "    vec4 " + texel + " = current;\n";
        } else {
            // Only the low 16 bits choose the set, so 0x20001 means set 1. A set of 8 or above, or
            // one without input components, samples at the constant coordinate.
            const std::uint32_t set = stage.texCoordIndex & 0xFFFF;
            std::string coordinate = "vec4(0.0, 0.0, 0.0, 1.0)";
            if (set < 8) {
                const int location = kFirstTexCoordVarying + static_cast<int>(set);
                const std::string name = "pavo_coord" + std::to_string(set);
                if (state.inputs[location] > 0) {
                    // Two stages may name the same set, and a second declaration of the input
                    // would not compile.
                    if (!coordinateDeclared[set])
                        input(location, name, "");
                    coordinateDeclared[set] = true;
                    coordinate = Widen(name, state.inputs[location]);
                }
            }
            const bool volume = stage.textureDimensions == 3;
            const std::string sampler = "pavo_texture" + std::to_string(s);
            text += "layout(binding = " + std::to_string(s) + ") uniform " + (volume ? "sampler3D " : "sampler2D ") +
                    sampler + ";\n";
            body += "    vec4 " + texel + " = texture(" + sampler + ", (" + coordinate + ")" +
                    (volume ? ".xyz" : ".xy") + ");\n";
        }
        const bool untextured = stage.textureDimensions == 0;
        std::string rgb = "current.rgb";
        // Without a texture, Modulate of texture and diffuse leaves the current colour alone,
        // while SelectArg2 of diffuse is still carried out because it does not use the texture
        // argument.
        if (!(untextured && ReadsTexture(stage.colorOp, stage.colorArg1, stage.colorArg2)))
            rgb = Operation(stage.colorOp, Argument(stage.colorArg1, texel), Argument(stage.colorArg2, texel), ".rgb");
        // An alpha operation of Disable under an enabled colour one keeps the current alpha.
        std::string alpha = "current.a";
        // DotProduct3 as the colour operation also writes its result to alpha, and the stage's own
        // alpha operation is ignored.
        if (stage.colorOp == static_cast<std::uint32_t>(TextureOp::DotProduct3)) {
            if (!untextured || !ReadsTexture(stage.colorOp, stage.colorArg1, stage.colorArg2))
                alpha = Operation(stage.colorOp, Argument(stage.colorArg1, texel), Argument(stage.colorArg2, texel),
                                  ".a");
        } else if (stage.alphaOp != static_cast<std::uint32_t>(TextureOp::Disable) &&
                   !(untextured && ReadsTexture(stage.alphaOp, stage.alphaArg1, stage.alphaArg2))) {
            // Replication is dropped here because vec4(x.a).a is just x.a; a complement flag stays
            // in force.
            alpha = Operation(stage.alphaOp, Argument(stage.alphaArg1 & ~kTaAlphaReplicate, texel),
                              Argument(stage.alphaArg2 & ~kTaAlphaReplicate, texel), ".a");
        }
        // Colour and alpha are set in one assignment, so both read the value the previous stage
        // left. With no stages, `current` stays the diffuse input.
        body += "    current = clamp(vec4(" + rgb + ", " + alpha + "), 0.0, 1.0);\n";
    }
    return text + "void main()\n{\n" + body + "    pavo_colour = current;\n}\n";
}

} // namespace d3d9
