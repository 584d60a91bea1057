/*
 * Pairs shaders so that they are acquired, bound, unbound and released as one, always the vertex
 * shader before the pixel shader. Construction runs Acquire, which also picks up the renderer from
 * a shader, and a failure is stored in the object's error instead of being thrown. Two flags
 * remember how far Acquire got, and Release, which the destructor calls too, undoes just that
 * part.
 */
#include "gpu/shaders/ShaderProgram.h"

#include "gpu/shaders/Shader.h"

namespace GPU {

ShaderProgram::ShaderProgram(VertexShader* vertexShader, PixelShader* pixelShader)
    : Object(L"ShaderProgram"), m_vertexShader(vertexShader), m_pixelShader(pixelShader)
{
    if (Acquire() != kSuccess)
        SetError(kErrCreation);
}

ShaderProgram::ShaderProgram(VertexShader* vertexShader) : Object(L"ShaderProgram"), m_vertexShader(vertexShader)
{
    // The pixel pointer stays null from its member initialiser, so Acquire skips that half.
    if (Acquire() != kSuccess)
        SetError(kErrCreation);
}

ShaderProgram::ShaderProgram(PixelShader* pixelShader) : Object(L"ShaderProgram"), m_pixelShader(pixelShader)
{
    const ErrorCode result = Acquire();
    if (result != kSuccess)
        SetError(result);
}

ShaderProgram::~ShaderProgram()
{
    Release();
}

ErrorCode ShaderProgram::Acquire()
{
    if (!m_vertexShader && !m_pixelShader)
        return kErrCreation;
    if (m_vertexShader) {
        if (m_vertexShader->errorFlag)
            return kErrVertexShader;
        renderer = m_vertexShader->GetRenderer();
        // Set before the call, so a shader whose acquisition fails is still handed to Release
        // later.
        m_holdsVertexShader = true;
        const ErrorCode acquired = m_vertexShader->Acquire();
        if (acquired != kSuccess)
            return acquired;
    }
    if (m_pixelShader) {
        if (m_pixelShader->errorFlag)
            return kErrPixelShader;
        // By now the vertex shader is already held; its flag lets the destructor give it back
        // after this refusal.
        if (m_vertexShader && m_vertexShader->GetRenderer() != m_pixelShader->GetRenderer())
            return kErrOtherRenderer;
        if (!m_vertexShader)
            renderer = m_pixelShader->GetRenderer();
        m_holdsPixelShader = true;
        const ErrorCode acquired = m_pixelShader->Acquire();
        if (acquired != kSuccess)
            return acquired;
    }
    return kSuccess;
}

ErrorCode ShaderProgram::Bind()
{
    if (m_vertexShader) {
        // A failure here leaves the pixel shader untouched; a failure of the pixel shader does not
        // undo the vertex shader.
        const ErrorCode result = m_vertexShader->Bind();
        if (result != kSuccess)
            return result;
    }
    return m_pixelShader ? m_pixelShader->Bind() : kSuccess;
}

ErrorCode ShaderProgram::Unbind()
{
    if (m_vertexShader) {
        const ErrorCode result = m_vertexShader->Unbind();
        if (result != kSuccess)
            return result;
    }
    return m_pixelShader ? m_pixelShader->Unbind() : kSuccess;
}

ErrorCode ShaderProgram::Release()
{
    if (m_holdsVertexShader) {
        // Cleared before the call, so a release that fails is not tried a second time.
        m_holdsVertexShader = false;
        const ErrorCode result = m_vertexShader->Release();
        if (result != kSuccess)
            return result;
    }
    if (m_holdsPixelShader) {
        m_holdsPixelShader = false;
        return m_pixelShader->Release();
    }
    return kSuccess;
}

} // namespace GPU
