// The device's shaders, constants and drawing from memory.
#include "platform/d3d9/Device.h"

#include "platform/d3d9/FixedFunctionStage.h"
#include "platform/d3d9/GLEnums.h"
#include "platform/d3d9/MatrixMath.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/Surface.h"

#include <cstring>
#include <new>

namespace d3d9 {
namespace {

constexpr std::uint32_t kRegisterCount[2] = {256, 224};

std::uint32_t VertexCount(PrimitiveType type, std::uint32_t primitives)
{
    switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitives + 2;
    }
    return 0;
}

} // namespace

Result Device::CreateShader(ShaderObject* shader, const void* code)
{
    if (!shader)
        return kErrOutOfMemory;
    if (!shader->Build(code)) {
        shader->Release();
        return kErrInvalidCall;
    }
    return kOk;
}

Result Device::CreateVertexShader(const void* code, VertexShader** shader)
{
    if (!shader || !code || !Enter())
        return kErrInvalidCall;
    *shader = new (std::nothrow) VertexShader(this);
    const Result result = CreateShader(*shader, code);
    if (result != kOk)
        *shader = nullptr;
    return result;
}

Result Device::CreatePixelShader(const void* code, PixelShader** shader)
{
    if (!shader || !code || !Enter())
        return kErrInvalidCall;
    *shader = new (std::nothrow) PixelShader(this);
    const Result result = CreateShader(*shader, code);
    if (result != kOk)
        *shader = nullptr;
    return result;
}

Result Device::BindShader(ShaderObject** slot, ShaderObject* shader)
{
    if (!Enter() || (shader && shader->GetDevice() != this))
        return kErrInvalidCall;
    if (shader)
        shader->AddBinding();
    if (*slot)
        (*slot)->ReleaseBinding();
    *slot = shader;
    return kOk;
}

Result Device::SetVertexShader(VertexShader* shader)
{
    return BindShader(&m_shaders[0], shader);
}

Result Device::SetPixelShader(PixelShader* shader)
{
    return BindShader(&m_shaders[1], shader);
}

Result Device::SetShaderConstantF(ShaderStage stage, std::uint32_t start, const float* data, std::uint32_t count)
{
    const auto s = static_cast<std::size_t>(stage);
    if (!Enter() || s > 1 || (!data && count > 0) || start > kRegisterCount[s] || count > kRegisterCount[s] - start)
        return kErrInvalidCall;
    std::memcpy(m_constants[s][start], data, sizeof(float) * 4 * count);
    m_constantsDirty[s] = true;
    return kOk;
}

Result Device::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count)
{
    return SetShaderConstantF(ShaderStage::Vertex, start, data, count);
}

Result Device::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count)
{
    return SetShaderConstantF(ShaderStage::Pixel, start, data, count);
}

Result Device::SetFVF(std::uint32_t fvf)
{
    if (!Enter())
        return kErrInvalidCall;
    m_fvf = fvf;
    return kOk;
}

unsigned Device::FixedProgram(bool vertexStage, const std::uint8_t* otherVaryings)
{
    const std::string key(reinterpret_cast<const char*>(otherVaryings), kVaryingLocations);
    std::map<std::string, unsigned>& cache = m_fixedPrograms[vertexStage ? 0 : 1];
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const std::string glsl = vertexStage ? FixedVertexStageGlsl(otherVaryings) : FixedPixelStageGlsl(otherVaryings);
    const unsigned program =
        BuildStageProgram(vertexStage ? ShaderStage::Vertex : ShaderStage::Pixel, glsl.c_str(), nullptr);
    cache[key] = program;
    return program;
}

void Device::ApplyVertexFormat(std::uint32_t stride)
{
    if (m_formatFvf == m_fvf && m_formatStride == stride)
        return;
    m_formatFvf = m_fvf;
    m_formatStride = stride;
    for (GLuint a = 0; a < 16; ++a)
        glDisableVertexArrayAttrib(m_vertexArray, a);
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_vertexBuffer, 0, static_cast<GLsizei>(stride));
    GLuint offset = 0;
    const auto attribute = [&](int location, GLint size, GLenum type, GLboolean normalised, GLuint bytes) {
        const auto a = static_cast<GLuint>(location);
        glEnableVertexArrayAttrib(m_vertexArray, a);
        glVertexArrayAttribFormat(m_vertexArray, a, size, type, normalised, offset);
        glVertexArrayAttribBinding(m_vertexArray, a, 0);
        offset += bytes;
    };
    if (m_fvf & kFvfXyz)
        attribute(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 12);
    if (m_fvf & kFvfNormal)
        attribute(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, 12);
    // Packed ARGB is B, G, R, A in memory.
    if (m_fvf & kFvfDiffuse)
        attribute(kDiffuseAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    if (m_fvf & kFvfSpecular)
        attribute(kSpecularAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    const std::uint32_t sets = std::min<std::uint32_t>((m_fvf & kFvfTexCountMask) >> kFvfTexCountShift, 8);
    for (std::uint32_t set = 0; set < sets; ++set) {
        static const GLint kComponents[4] = {2, 3, 4, 1};
        const GLint n = kComponents[(m_fvf >> (16 + 2 * set)) & 3];
        attribute(kFirstTexCoordAttribute + static_cast<int>(set), n, GL_FLOAT, GL_FALSE,
                  static_cast<GLuint>(4 * n));
    }
}

bool Device::PrepareDraw()
{
    if (!m_pipeline) {
        glCreateProgramPipelines(1, &m_pipeline);
        glCreateVertexArrays(1, &m_vertexArray);
        glCreateBuffers(1, &m_vertexBuffer);
        glCreateBuffers(2, m_constantBuffers);
        for (int s = 0; s < 2; ++s)
            glNamedBufferStorage(m_constantBuffers[s], sizeof m_constants[s], nullptr, GL_DYNAMIC_STORAGE_BIT);
        glCreateSamplers(kMaxSamplers, m_samplers);
        // Direct3D reads white for a diffuse colour the vertices lack.
        glVertexAttrib4f(kDiffuseAttribute, 1, 1, 1, 1);
    }
    static const std::uint8_t kNone[kVaryingLocations] = {};
    ShaderObject* vs = m_shaders[0];
    ShaderObject* ps = m_shaders[1];
    const unsigned vertexProgram = vs ? vs->GetProgram() : FixedProgram(true, ps ? ps->GetVaryings() : kNone);
    const unsigned pixelProgram = ps ? ps->GetProgram() : FixedProgram(false, vs ? vs->GetVaryings() : kNone);
    if (!vertexProgram || !pixelProgram)
        return false;
    glUseProgram(0);
    glUseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    glUseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
    glBindProgramPipeline(m_pipeline);
    float hx = 0, hy = 0;
    GetHalfPixelOffset(&hx, &hy);
    glProgramUniform2f(vertexProgram, kHalfPixelUniform, hx, hy);
    if (!vs) {
        const Matrix& w = m_transforms[static_cast<int>(TransformState::World)];
        const Matrix& v = m_transforms[static_cast<int>(TransformState::View)];
        const Matrix& p = m_transforms[static_cast<int>(TransformState::Projection)];
        const Matrix wvp = MatrixMultiply(MatrixMultiply(w, v), p);
        glProgramUniformMatrix4fv(vertexProgram, kFixedTransformUniform, 1, GL_FALSE, &wvp.m[0][0]);
    }
    const GLuint bindings[2] = {kVertexConstantBinding, kPixelConstantBinding};
    for (int s = 0; s < 2; ++s) {
        if (m_constantsDirty[s] && m_shaders[s] && m_shaders[s]->GetConstantRegisters() > 0) {
            glNamedBufferSubData(m_constantBuffers[s], 0, 16 * m_shaders[s]->GetConstantRegisters(), m_constants[s]);
            m_constantsDirty[s] = false;
        }
        glBindBufferBase(GL_UNIFORM_BUFFER, bindings[s], m_constantBuffers[s]);
    }
    for (int unit = 0; unit < kMaxSamplers; ++unit) {
        BaseTexture* texture = m_textures[unit];
        const auto u = static_cast<GLuint>(unit);
        glBindTextureUnit(u, texture ? texture->GetGLName() : 0);
        if (!texture)
            continue;
        const std::uint32_t* s = m_samplerStates[unit];
        const GLuint sampler = m_samplers[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, gl::AddressMode(s[static_cast<int>(SamplerState::AddressU)]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, gl::AddressMode(s[static_cast<int>(SamplerState::AddressV)]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, gl::AddressMode(s[static_cast<int>(SamplerState::AddressW)]));
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, gl::FilterMode(s[static_cast<int>(SamplerState::MinFilter)]));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, gl::FilterMode(s[static_cast<int>(SamplerState::MagFilter)]));
        glBindSampler(u, sampler);
    }
    return true;
}

Result Device::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                               std::uint32_t stride)
{
    const std::uint32_t count = VertexCount(type, primitiveCount);
    if (!Enter() || !m_inScene || !vertices || stride == 0 || count == 0 || !(m_fvf & kFvfXyz))
        return kErrInvalidCall;
    if (!PrepareDraw())
        return kErrInvalidCall;
    const std::size_t bytes = static_cast<std::size_t>(count) * stride;
    if (bytes > m_vertexBufferSize) {
        // Grows only; later draws reuse the storage.
        m_vertexBufferSize = bytes * 2;
        glNamedBufferData(m_vertexBuffer, static_cast<GLsizeiptr>(m_vertexBufferSize), nullptr, GL_STREAM_DRAW);
        m_formatStride = 0;
    }
    glNamedBufferSubData(m_vertexBuffer, 0, static_cast<GLsizeiptr>(bytes), vertices);
    ApplyVertexFormat(stride);
    glBindVertexArray(m_vertexArray);
    glDrawArrays(gl::PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

void Device::DestroyDrawState()
{
    for (ShaderObject*& shader : m_shaders) {
        if (shader)
            shader->ReleaseBinding();
        shader = nullptr;
    }
    for (auto& cache : m_fixedPrograms) {
        for (const auto& entry : cache)
            if (entry.second)
                glDeleteProgram(entry.second);
        cache.clear();
    }
    if (m_pipeline) {
        glDeleteProgramPipelines(1, &m_pipeline);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteBuffers(1, &m_vertexBuffer);
        glDeleteBuffers(2, m_constantBuffers);
        glDeleteSamplers(kMaxSamplers, m_samplers);
    }
    m_pipeline = 0;
}

} // namespace d3d9
