// The device's fixed-function programs and its lights.
#include "platform/d3d9/Device.h"

#include "platform/d3d9/MatrixMath.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace d3d9 {
namespace {

// `generate` runs only on a miss, so a state seen before costs one map search and no GLSL text.
// The key must hold whatever changes the generated text, or two states would share one program.
unsigned Cached(std::map<FixedKey, unsigned>& cache, const FixedKey& key, ShaderStage stage, auto generate)
{
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const std::string glsl = generate();
    std::string log;
    const unsigned program = BuildStageProgram(stage, glsl.c_str(), &log);
    if (!program)
        std::fprintf(stderr, "fixed-function program refused: %s\n", log.c_str());
    // A refused program stays in the cache as 0, so that the draws of that
    // state fail at once instead of compiling again every frame.
    cache[key] = program;
    return program;
}

} // namespace

// `outputs` must point to kVaryingLocations component counts. The key and the generated text come
// from the same copied state, so a change of lighting or outputs picks another program at the next
// call.
unsigned Device::FixedVertexProgram(const std::uint8_t* outputs)
{
    FixedVertexState state;
    state.fvf = m_fvf;
    state.lighting = m_renderStates[static_cast<int>(RenderState::Lighting)] != 0;
    std::copy(outputs, outputs + kVaryingLocations, state.outputs);
    return Cached(m_fixedPrograms[0], MakeKey(state), ShaderStage::Vertex, [&] { return FixedVertexGlsl(state); });
}

unsigned Device::FixedPixelProgram(const std::uint8_t* inputs, bool passThrough)
{
    FixedPixelState state;
    std::copy(inputs, inputs + kVaryingLocations, state.inputs);
    state.passThrough = passThrough;
    // The chain stops at the first stage whose colour operation is Disable, and later stages keep
    // their zero defaults. With Modulate, SelectArg1 and Disable in stages 0 to 2, the loop breaks
    // at s = 2 and leaves stageCount at 2. A pass-through program skips the loop and keeps 0.
    for (int s = 0; s < kMaxTextureStages && !passThrough; ++s) {
        const std::uint32_t* v = m_stageStates[s];
        const auto value = [v](TextureStageState state) { return v[static_cast<int>(state)]; };
        if (value(TextureStageState::ColorOp) == static_cast<std::uint32_t>(TextureOp::Disable))
            break;
        FixedStage& stage = state.stages[s];
        stage.colorOp = value(TextureStageState::ColorOp);
        stage.colorArg1 = value(TextureStageState::ColorArg1);
        stage.colorArg2 = value(TextureStageState::ColorArg2);
        stage.alphaOp = value(TextureStageState::AlphaOp);
        stage.alphaArg1 = value(TextureStageState::AlphaArg1);
        stage.alphaArg2 = value(TextureStageState::AlphaArg2);
        stage.texCoordIndex = value(TextureStageState::TexCoordIndex);
        const BaseTexture* texture = m_textures[s];
        // Only the dimension enters the state, not the texture itself, so swapping one 2D texture
        // for another keeps the same program.
        stage.textureDimensions = !texture ? 0 : texture->GetGLTarget() == GL_TEXTURE_3D ? 3 : 2;
        state.stageCount = s + 1;
    }
    return Cached(m_fixedPrograms[1], MakeKey(state), ShaderStage::Pixel, [&] { return FixedPixelGlsl(state); });
}

void Device::UploadFixedUniforms(unsigned vertexProgram)
{
    const Matrix& w = m_transforms[static_cast<int>(TransformState::World)];
    const Matrix& v = m_transforms[static_cast<int>(TransformState::View)];
    const Matrix& p = m_transforms[static_cast<int>(TransformState::Projection)];
    // Row vectors take the matrix on their right, so world comes first and projection last; the
    // product must keep this order.
    const Matrix wvp = MatrixMultiply(MatrixMultiply(w, v), p);
    glProgramUniformMatrix4fv(vertexProgram, kFixedTransformUniform, 1, GL_FALSE, &wvp.m[0][0]);
    // The vertex shader declares the uniforms below only when generated with lighting on, so
    // `vertexProgram` must match the current lighting state.
    if (!m_renderStates[static_cast<int>(RenderState::Lighting)])
        return;
    glProgramUniformMatrix4fv(vertexProgram, kFixedWorldUniform, 1, GL_FALSE, &w.m[0][0]);
    float colours[kMaxActiveLights][4] = {};
    float directions[kMaxActiveLights][3] = {};
    int count = 0;
    for (const auto& entry : m_lights) {
        const Light& light = entry.second.light;
        // The count test keeps the writes inside the two arrays. Entries are packed: if lights 2
        // and 5 are the enabled directional ones, they fill slots 0 and 1 and `count` ends at 2.
        if (!entry.second.enabled || light.type != LightType::Directional || count == kMaxActiveLights)
            continue;
        const Vector& d = light.direction;
        // The shader uses the direction as it comes, so a length other than 1 would scale the
        // brightness. SetLight refuses a directional light whose direction is all zeros.
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        colours[count][0] = light.diffuse.r;
        colours[count][1] = light.diffuse.g;
        colours[count][2] = light.diffuse.b;
        colours[count][3] = light.diffuse.a;
        directions[count][0] = d.x / length;
        directions[count][1] = d.y / length;
        directions[count][2] = d.z / length;
        ++count;
    }
    glProgramUniform1i(vertexProgram, kFixedLightCountUniform, count);
    glProgramUniform4fv(vertexProgram, kFixedLightColourUniform, kMaxActiveLights, &colours[0][0]);
    glProgramUniform3fv(vertexProgram, kFixedLightDirectionUniform, kMaxActiveLights, &directions[0][0]);
}

Result Device::SetLight(std::uint32_t index, const Light& light)
{
    const Vector& d = light.direction;
    // Direct3D refuses a directional light without a direction.
    if (!Enter() || (light.type == LightType::Directional && d.x == 0 && d.y == 0 && d.z == 0) ||
        static_cast<std::uint32_t>(light.type) < 1 || static_cast<std::uint32_t>(light.type) > 3)
        return kErrInvalidCall;
    // Only the light is replaced, so an index already enabled stays enabled with the new values.
    m_lights[index].light = light;
    return kOk;
}

Result Device::GetLight(std::uint32_t index, Light* light)
{
    const auto found = m_lights.find(index);
    if (!light || !Enter() || found == m_lights.end())
        return kErrInvalidCall;
    *light = found->second.light;
    return kOk;
}

Result Device::LightEnable(std::uint32_t index, bool enable)
{
    if (!Enter())
        return kErrInvalidCall;
    auto found = m_lights.find(index);
    if (found == m_lights.end()) {
        LightSlot slot;
        slot.light.diffuse = ColorValue{1, 1, 1, 0};
        slot.light.direction = Vector{0, 0, 1};
        found = m_lights.emplace(index, slot).first;
    }
    // The limit is counted only when a light goes from off to on, so enabling one that is already
    // on succeeds even at kMaxActiveLights. Lights of other types count too, though
    // UploadFixedUniforms sends only directional ones.
    if (enable && !found->second.enabled) {
        int enabled = 0;
        for (const auto& entry : m_lights)
            enabled += entry.second.enabled ? 1 : 0;
        if (enabled == kMaxActiveLights)
            return kErrInvalidCall;
    }
    found->second.enabled = enable;
    return kOk;
}

Result Device::GetLightEnable(std::uint32_t index, bool* enable)
{
    const auto found = m_lights.find(index);
    if (!enable || !Enter() || found == m_lights.end())
        return kErrInvalidCall;
    *enable = found->second.enabled;
    return kOk;
}

} // namespace d3d9
