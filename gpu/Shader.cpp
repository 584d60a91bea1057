/*
 * Shares one device shader among several users by counting acquisitions, and keeps its parameters
 * on the CPU side. SetParameter only stores a copy; the values reach the device at the next Bind,
 * which uploads the whole list after setting the shader.
 */
#include "gpu/Shader.h"

namespace GPU {

Shader::Shader(Renderer* renderer, std::wstring source)
    : Object(L"Shader"), m_renderer(renderer), m_source(std::move(source))
{
}

Shader::~Shader()
{
    if (m_acquisitions > 0 && m_implementation)
        m_implementation->Release();
}

ErrorCode Shader::Acquire()
{
    ErrorCode result = kSuccess;
    // Only the first acquisition creates the device shader and only the last release frees it: two
    // Acquire calls and two Release calls make one Create and one Release. The count rises even if
    // Create fails, so every Acquire needs its Release.
    if (m_acquisitions == 0)
        result = m_implementation ? m_implementation->Create() : kErrDeviceCall;
    ++m_acquisitions;
    return result;
}

ErrorCode Shader::Release()
{
    if (m_acquisitions == 0)
        return kErrShaderReleased;
    if (--m_acquisitions == 0 && m_implementation)
        return m_implementation->Release();
    return kSuccess;
}

ErrorCode Shader::Bind()
{
    if (!m_implementation)
        return kErrDeviceCall;
    const ErrorCode bound = m_implementation->Bind();
    if (bound != kSuccess)
        return bound;
    return m_implementation->UploadParameters(m_parameters);
}

ErrorCode Shader::Unbind()
{
    return m_implementation ? m_implementation->Unbind() : kErrDeviceCall;
}

ErrorCode Shader::Compile(const std::wstring& source)
{
    return m_implementation ? m_implementation->Compile(source) : kErrDeviceCall;
}

ErrorCode Shader::SetParameter(const ShaderParameter& parameter)
{
    if (!m_implementation || !m_implementation->HasConstant(parameter))
        return kErrNoConstant;
    std::unique_ptr<ShaderParameter> copy(parameter.Clone());
    for (std::unique_ptr<ShaderParameter>& stored : m_parameters)
        if (stored->GetName() == parameter.GetName()) {
            // Replacing by name keeps one entry per constant, so the list does not grow when a
            // value is set every frame.
            stored = std::move(copy);
            return kSuccess;
        }
    m_parameters.push_back(std::move(copy));
    return kSuccess;
}

std::string Shader::GetCompilerErrors() const
{
    return m_implementation ? m_implementation->GetCompilerErrors() : std::string();
}

} // namespace GPU
