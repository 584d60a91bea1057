// The device's shaders, constants, vertex and index buffers and draws.
#include "platform/d3d9/Device.h"

#include "platform/d3d9/GLEnums.h"
#include "platform/d3d9/IndexBuffer.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/VertexBuffer.h"

#include <cstring>
#include <new>

namespace d3d9 {
namespace {

// Float registers by shader stage: index 0 is vertex, index 1 is pixel. Each register holds four
// floats.
constexpr std::uint32_t kRegisterCount[2] = {256, 224};

// Two triangles take 6 vertices as a list but 4 as a strip or fan, where each one after the first
// adds a single vertex. A type outside the enumeration gives 0, which BeginDraw refuses.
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

// Takes over the new object: if Build fails, its reference is released here and the callers must
// clear their pointer, as both do. A null shader means the caller's allocation failed.
Result Device::CreateShader(ShaderObject* shader, const void* code, std::string* log)
{
    if (!shader)
        return kErrOutOfMemory;
    if (!shader->Build(code, log)) {
        shader->Release();
        return kErrInvalidCall;
    }
    return kOk;
}

Result Device::CreateVertexShader(const void* code, VertexShader** shader, std::string* log)
{
    if (!shader || !code || !Enter())
        return kErrInvalidCall;
    *shader = new (std::nothrow) VertexShader(this);
    const Result result = CreateShader(*shader, code, log);
    if (result != kOk)
        *shader = nullptr;
    return result;
}

Result Device::CreatePixelShader(const void* code, PixelShader** shader, std::string* log)
{
    if (!shader || !code || !Enter())
        return kErrInvalidCall;
    *shader = new (std::nothrow) PixelShader(this);
    const Result result = CreateShader(*shader, code, log);
    if (result != kOk)
        *shader = nullptr;
    return result;
}

// Shared by both stages. A null shader empties the slot, and PrepareDraw then uses a
// fixed-function program for that stage.
Result Device::BindShader(ShaderObject** slot, ShaderObject* shader)
{
    if (!Enter() || (shader && shader->GetDevice() != this))
        return kErrInvalidCall;
    // The new binding is added before the old one is released, so setting the shader that is
    // already bound cannot drop its last binding in between.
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
    // Comparing count with the room left avoids the sum start + count, which could wrap. For the
    // pixel stage, start 220 leaves room for 4 registers, so a count of 5 is refused.
    if (!Enter() || s > 1 || (!data && count > 0) || start > kRegisterCount[s] || count > kRegisterCount[s] - start)
        return kErrInvalidCall;
    std::memcpy(m_constants[s][start], data, sizeof(float) * 4 * count);
    // The values stay in CPU memory until PrepareDraw uploads them.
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
    // Nothing reaches GL yet: ApplyVertexFormat compares this value with the layout it last built
    // and rebuilds at the next draw if they differ.
    m_fvf = fvf;
    return kOk;
}

// Finishes the creation of a vertex or index buffer. The caller's pointer is cleared first and set
// once Create has succeeded, so after a failure here it is null and the object's reference has
// been released.
template <typename Buffer>
Result Device::StoreNewBuffer(Buffer* made, std::uint32_t length, Buffer** buffer)
{
    *buffer = nullptr;
    if (!made)
        return kErrOutOfMemory;
    if (!made->Create(length)) {
        made->Release();
        return kErrOutOfVideoMemory;
    }
    *buffer = made;
    return kOk;
}

Result Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                  VertexBuffer** buffer, void* sharedHandle)
{
    // Shared handles, empty buffers and pools other than the default are refused before anything
    // is allocated.
    if (!buffer || sharedHandle || length == 0 || pool != Pool::Default || !Enter())
        return kErrInvalidCall;
    return StoreNewBuffer(new (std::nothrow) VertexBuffer(this, usage, fvf, pool), length, buffer);
}

Result Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                 IndexBuffer** buffer, void* sharedHandle)
{
    if (!buffer || sharedHandle || length == 0 || pool != Pool::Default ||
        (format != Format::Index16 && format != Format::Index32) || !Enter())
        return kErrInvalidCall;
    return StoreNewBuffer(new (std::nothrow) IndexBuffer(this, usage, format, pool), length, buffer);
}

Result Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride)
{
    if (!Enter() || stream >= 16 || (buffer && buffer->GetDevice() != this))
        return kErrInvalidCall;
    // Offset and stride are stored unchecked; the draws refuse a stride of 0 and compare the range
    // with the buffer's size. As in BindShader, the new binding comes before the release of the
    // old one.
    Stream& s = m_streams[stream];
    if (buffer)
        buffer->AddBinding();
    if (s.buffer)
        s.buffer->ReleaseBinding();
    s = Stream{buffer, offset, stride};
    return kOk;
}

Result Device::SetIndices(IndexBuffer* buffer)
{
    if (!Enter() || (buffer && buffer->GetDevice() != this))
        return kErrInvalidCall;
    if (buffer)
        buffer->AddBinding();
    if (m_indices)
        m_indices->ReleaseBinding();
    m_indices = buffer;
    return kOk;
}

// Attaches the buffer to binding point 0 at each draw, but rebuilds the attribute layout only when
// the FVF has changed. PrepareDraw must have made the vertex array first.
void Device::ApplyVertexFormat(unsigned buffer, std::uint32_t offset, std::uint32_t stride)
{
    glVertexArrayVertexBuffer(m_vertexArray, 0, buffer, offset, static_cast<GLsizei>(stride));
    if (m_formatValid && m_formatFvf == m_fvf)
        return;
    m_formatFvf = m_fvf;
    m_formatValid = true;
    // Attributes left enabled from the previous format would read bytes that now mean something
    // else.
    for (GLuint a = 0; a < 16; ++a)
        glDisableVertexArrayAttrib(m_vertexArray, a);
    GLuint at = 0;
    // The lambda appends one attribute at the running offset, so the calls below must keep the
    // order in which an FVF vertex lies in memory. Position, diffuse and one 2-component texture
    // coordinate land at 0, 12 and 16 and end at 24.
    const auto attribute = [&](int location, GLint size, GLenum type, GLboolean normalised, GLuint bytes) {
        const auto a = static_cast<GLuint>(location);
        glEnableVertexArrayAttrib(m_vertexArray, a);
        glVertexArrayAttribFormat(m_vertexArray, a, size, type, normalised, at);
        glVertexArrayAttribBinding(m_vertexArray, a, 0);
        at += bytes;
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
        // Two bits for each set, from bit 16 up, give the component count. The coding is not in
        // numeric order: 0 means 2 floats, 1 means 3, 2 means 4 and 3 means 1.
        static const GLint kComponents[4] = {2, 3, 4, 1};
        const GLint n = kComponents[(m_fvf >> (16 + 2 * set)) & 3];
        attribute(kFirstTexCoordAttribute + static_cast<int>(set), n, GL_FLOAT, GL_FALSE,
                  static_cast<GLuint>(4 * n));
    }
}

// Brings GL in line with the device's programs, constants, textures and samplers before a draw.
// False means that one of the two programs could not be had.
bool Device::PrepareDraw()
{
    // The GL objects are made at the first draw, and a nonzero pipeline marks them all as present.
    if (!m_pipeline) {
        glCreateProgramPipelines(1, &m_pipeline);
        glCreateVertexArrays(1, &m_vertexArray);
        glCreateBuffers(1, &m_vertexBuffer);
        glCreateBuffers(2, m_constantBuffers);
        for (int s = 0; s < 2; ++s)
            glNamedBufferStorage(m_constantBuffers[s], sizeof m_constants[s], nullptr, GL_DYNAMIC_STORAGE_BIT);
        glCreateSamplers(kMaxSamplers, m_samplers);
        std::memset(m_appliedSamplerStates, 0, sizeof m_appliedSamplerStates);
        // Direct3D reads white for a diffuse or specular colour the vertices lack.
        glVertexAttrib4f(kDiffuseAttribute, 1, 1, 1, 1);
        glVertexAttrib4f(kSpecularAttribute, 1, 1, 1, 1);
    }
    std::uint8_t standard[kVaryingLocations];
    StandardFixedVaryings(standard);
    ShaderObject* vs = m_shaders[0];
    ShaderObject* ps = m_shaders[1];
    // Both stages must agree on the varyings between them. A fixed program standing in for a
    // missing shader is therefore chosen by the varyings of the other stage's shader; if both are
    // missing, both take the standard set.
    const unsigned vertexProgram = vs ? vs->GetProgram() : FixedVertexProgram(ps ? ps->GetVaryings() : standard);
    const unsigned pixelProgram = ps ? ps->GetProgram() : FixedPixelProgram(vs ? vs->GetVaryings() : standard);
    if (!vertexProgram || !pixelProgram)
        return false;
    // The pipeline is used only while no program is bound; the copy pass
    // unbinds its own when it ends.
    glUseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    glUseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
    glBindProgramPipeline(m_pipeline);
    float hx = 0, hy = 0;
    GetHalfPixelOffset(&hx, &hy);
    // Uniform values belong to the program, not to the pipeline, so the offset is set on whichever
    // vertex program this draw uses.
    glProgramUniform2f(vertexProgram, kHalfPixelUniform, hx, hy);
    if (!vs)
        UploadFixedUniforms(vertexProgram);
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
        // This is repeated at each draw, so it also restores unit 0 after the copy pass has
        // cleared it.
        glBindTextureUnit(u, texture ? texture->GetGLName() : 0);
        if (!texture)
            continue;
        const std::uint32_t* s = m_samplerStates[unit];
        const GLuint sampler = m_samplers[unit];
        // A sampler changed while earlier draws still use it makes GL finish
        // them first, so only changed values are set.
        std::uint32_t* applied = m_appliedSamplerStates[unit];
        // The comparison uses the raw Direct3D value, while GL gets the translated one. The
        // applied array must change together with the sampler, or later changes would be missed.
        const auto apply = [&](SamplerState state, GLenum name, GLint value) {
            const auto i = static_cast<int>(state);
            if (applied[i] == s[i])
                return;
            applied[i] = s[i];
            glSamplerParameteri(sampler, name, value);
        };
        apply(SamplerState::AddressU, GL_TEXTURE_WRAP_S, gl::AddressMode(s[static_cast<int>(SamplerState::AddressU)]));
        apply(SamplerState::AddressV, GL_TEXTURE_WRAP_T, gl::AddressMode(s[static_cast<int>(SamplerState::AddressV)]));
        apply(SamplerState::AddressW, GL_TEXTURE_WRAP_R, gl::AddressMode(s[static_cast<int>(SamplerState::AddressW)]));
        apply(SamplerState::MinFilter, GL_TEXTURE_MIN_FILTER, gl::FilterMode(s[static_cast<int>(SamplerState::MinFilter)]));
        apply(SamplerState::MagFilter, GL_TEXTURE_MAG_FILTER, gl::FilterMode(s[static_cast<int>(SamplerState::MagFilter)]));
        glBindSampler(u, sampler);
    }
    return true;
}

// The common start of the three draws: it works out the vertex count, checks the state, packs
// pending reads and prepares GL. A draw needs an open scene and an FVF with a position.
bool Device::BeginDraw(PrimitiveType type, std::uint32_t primitiveCount, std::uint32_t* vertexCount)
{
    *vertexCount = VertexCount(type, primitiveCount);
    if (!Enter() || !m_inScene || *vertexCount == 0 || !(m_fvf & kFvfXyz))
        return false;
    // A read-back from the target still to be packed must see it as it was.
    if (m_renderTarget->m_readsFrom)
        PackReadsFrom(m_renderTarget);
    // The second target is optional, while the first is used without a null test and so must be
    // set.
    if (m_secondTarget && m_secondTarget->m_readsFrom)
        PackReadsFrom(m_secondTarget);
    if (m_viewport.x == 0 && m_viewport.y == 0 && m_viewport.width == m_renderTarget->GetWidth() &&
        m_viewport.height == m_renderTarget->GetHeight())
        ++m_work.fullTargetDraws;
    return PrepareDraw();
}

Result Device::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                               std::uint32_t stride)
{
    std::uint32_t count = 0;
    if (!vertices || stride == 0 || !BeginDraw(type, primitiveCount, &count))
        return kErrInvalidCall;
    const std::size_t bytes = static_cast<std::size_t>(count) * stride;
    // A draw of 1000 bytes on an empty buffer reserves 2000, so a following draw of 1500 needs no
    // new storage.
    if (bytes > m_vertexBufferSize) {
        // Grows only; later draws reuse the storage.
        m_vertexBufferSize = bytes * 2;
        glNamedBufferData(m_vertexBuffer, static_cast<GLsizeiptr>(m_vertexBufferSize), nullptr, GL_STREAM_DRAW);
    }
    glNamedBufferSubData(m_vertexBuffer, 0, static_cast<GLsizeiptr>(bytes), vertices);
    ApplyVertexFormat(m_vertexBuffer, 0, stride);
    glBindVertexArray(m_vertexArray);
    glDrawArrays(gl::PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

Result Device::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    const Stream& s = m_streams[0];
    std::uint32_t count = 0;
    if (!s.buffer || s.stride == 0 || !BeginDraw(type, primitiveCount, &count))
        return kErrInvalidCall;
    // The end is worked out in 64 bits so that start plus count does not wrap. With offset 0,
    // stride 24, start 4 and 6 vertices it is 240, and a buffer of exactly 240 bytes still passes.
    const std::uint64_t end = s.offset + (static_cast<std::uint64_t>(startVertex) + count) * s.stride;
    if (end > s.buffer->GetSize())
        return kErrInvalidCall;
    ApplyVertexFormat(s.buffer->GetGLName(), s.offset, s.stride);
    glBindVertexArray(m_vertexArray);
    glDrawArrays(gl::PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t minVertexIndex,
                                    std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    // The range is a hint in Direct3D; the indices themselves are checked.
    (void)minVertexIndex;
    (void)numVertices;
    const Stream& s = m_streams[0];
    std::uint32_t count = 0;
    if (!s.buffer || s.stride == 0 || !m_indices || !BeginDraw(type, primitiveCount, &count))
        return kErrInvalidCall;
    const std::uint32_t indexSize = m_indices->GetIndexSize();
    const std::uint64_t indexEnd = (static_cast<std::uint64_t>(startIndex) + count) * indexSize;
    // A buffer of 2400 bytes with stride 24 and offset 0 holds 100 vertices, so a base of 10
    // allows a largest index of 89. GetLargestIndex is not given startIndex or the count, so the
    // limit does not depend on which part is drawn.
    const std::int64_t largest = static_cast<std::int64_t>(baseVertexIndex) + m_indices->GetLargestIndex();
    const std::int64_t vertices = (static_cast<std::int64_t>(s.buffer->GetSize()) - s.offset) / s.stride;
    if (indexEnd > m_indices->GetSize() || baseVertexIndex < 0 || largest >= vertices)
        return kErrInvalidCall;
    ApplyVertexFormat(s.buffer->GetGLName(), s.offset, s.stride);
    // The index buffer is part of the vertex array's state, so it is attached there before the
    // draw.
    glVertexArrayElementBuffer(m_vertexArray, m_indices->GetGLName());
    glBindVertexArray(m_vertexArray);
    // With an index buffer attached, the pointer argument is a byte offset into it: startIndex 6
    // with 16-bit indices becomes 12.
    glDrawElementsBaseVertex(gl::PrimitiveMode(type), static_cast<GLsizei>(count),
                             indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * indexSize),
                             baseVertexIndex);
    return glGetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
}

// Gives up the bindings taken by BindShader, SetStreamSource and SetIndices, then deletes the
// cached fixed programs and the objects PrepareDraw made.
void Device::DestroyDrawState()
{
    for (ShaderObject*& shader : m_shaders) {
        if (shader)
            shader->ReleaseBinding();
        shader = nullptr;
    }
    for (Stream& stream : m_streams) {
        if (stream.buffer)
            stream.buffer->ReleaseBinding();
        stream = Stream{};
    }
    if (m_indices)
        m_indices->ReleaseBinding();
    m_indices = nullptr;
    for (auto& cache : m_fixedPrograms) {
        // An entry can hold 0 instead of a program; there is nothing to delete then.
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
    // A newly made vertex array has no attributes enabled, so the remembered format must not let
    // ApplyVertexFormat skip the layout, even if the FVF is the same.
    m_formatValid = false;
}

} // namespace d3d9
