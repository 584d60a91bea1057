/*
 * Compiles a shader's HLSL on demand and keeps track of who deletes the result. Compile creates
 * the GPU shader and marks it as owned, while a copy carries the pointer without the mark. A copy
 * must therefore not use the shader once the owner has released it.
 */
#include "effects/shader/FXShader.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "gpu/d3d/ShaderHLSL.h"

FXShader::FXShader(const FXShader& other)
    : ShaderFXComponent(other),
      name(other.name),
      profile(other.profile),
      code(other.code),
      kind(other.kind),
      m_compiled(other.m_compiled)
{
}

FXShader::~FXShader()
{
    Release();
}

bool FXShader::Compile(GPU::Renderer* renderer)
{
    // Edited code or a new profile takes effect only after Release.
    if (m_compiled)
        return true;
    GPU::Shader* shader = nullptr;
    if (kind == Vertex)
        shader = GPU::CreateVertexShaderHLSL(renderer, code, profile);
    else
        shader = GPU::CreatePixelShaderHLSL(renderer, code, profile);
    if (!shader || shader->errorFlag) {
        TraceLog(L"Error compiling shader: %ls, Compilation message:", name);
        // The compiler's text is 8-bit and may hold anything: an argument,
        // never a format.
        m_compilerErrors = shader ? shader->GetCompilerErrors() : std::string();
        if (shader)
            TraceLog(L"  %ls", NarrowToWide(m_compilerErrors));
        // Deleted only now, because the messages are read from the failed shader itself.
        delete shader;
        return false;
    }
    m_compiled = shader;
    m_ownsCompiled = true;
    return true;
}

void FXShader::Release()
{
    if (m_ownsCompiled)
        delete m_compiled;
    // Clearing both fields makes a second Release harmless and lets Compile run again.
    m_compiled = nullptr;
    m_ownsCompiled = false;
}

GPU::VertexShader* FXShader::GetVertexShader() const
{
    // The cast relies on kind still being what it was when Compile chose the shader class.
    return kind == Vertex ? static_cast<GPU::VertexShader*>(m_compiled) : nullptr;
}

GPU::PixelShader* FXShader::GetPixelShader() const
{
    return kind == Pixel ? static_cast<GPU::PixelShader*>(m_compiled) : nullptr;
}
