/*
 * Combines a counted hold on the device shader with a table of parameter values. Programs acquire
 * and release the shader, and only the first and last of those calls reach the implementation.
 * Parameters are stored by name and get a slot, through which later writes change the stored value
 * only. Binding sets the shader and then uploads the whole table.
 */
#include "gpu/shaders/Shader.h"

namespace GPU {

Shader::Shader(Renderer* renderer, std::wstring source)
    : Object(L"Shader"), m_renderer(renderer), m_source(std::move(source))
{
}

Shader::~Shader()
{
    // One release is enough however many holders are left, because the device object was created
    // only once, for the first of them.
    if (m_acquisitions > 0 && m_implementation)
        m_implementation->Release();
}

ErrorCode Shader::Acquire()
{
    ErrorCode result = kSuccess;
    if (m_acquisitions == 0)
        result = m_implementation ? m_implementation->Create() : kErrDeviceCall;
    ++m_acquisitions;
    return result;
}

ErrorCode Shader::Release()
{
    if (m_acquisitions == 0)
        return kErrShaderReleased;
    // Only the step from 1 to 0 frees the device object: after three acquisitions, the first two
    // releases just lower the count.
    if (--m_acquisitions == 0 && m_implementation)
        return m_implementation->Release();
    return kSuccess;
}

ErrorCode Shader::Bind()
{
    if (!m_implementation)
        return kErrDeviceCall;
    // The upload runs only once the shader is set, so a failed bind leaves the constants
    // unwritten.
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
    return AddParameter(parameter) == kNoSlot ? kErrNoConstant : kSuccess;
}

ShaderSlot Shader::AddParameter(const ShaderParameter& parameter)
{
    if (!m_implementation || !m_implementation->HasConstant(parameter))
        return kNoSlot;
    // Entries are never removed or reordered, which is what keeps a slot number valid.
    for (std::size_t slot = 0; slot < m_parameters.size(); ++slot) {
        std::unique_ptr<ShaderParameter>& stored = m_parameters[slot];
        if (stored->GetName() != parameter.GetName())
            continue;
        // Copying in place keeps the stored object. A change of kind needs another class, so the
        // old object is deleted and pointers earlier obtained from GetSlot for it become invalid.
        if (stored->GetKind() == parameter.GetKind())
            stored->CopyValue(parameter);
        else
            stored.reset(parameter.Clone());
        return ShaderSlot(slot);
    }
    m_parameters.emplace_back(parameter.Clone());
    return ShaderSlot(m_parameters.size() - 1);
}

ShaderParameter* Shader::GetSlot(ShaderSlot slot) const
{
    // The sign is tested before the cast, which would turn kNoSlot (-1) into a huge index.
    return slot >= 0 && std::size_t(slot) < m_parameters.size() ? m_parameters[std::size_t(slot)].get() : nullptr;
}

ErrorCode Shader::SetVector(ShaderSlot slot, float x, float y, float z, float w)
{
    ShaderParameter* stored = GetSlot(slot);
    // The vector kinds are the lowest enumerators, 0 to 3, so one comparison is enough to make the
    // cast below valid.
    if (!stored || stored->GetKind() > kParameterFloat4)
        return kErrNoConstant;
    static_cast<ShaderVectorParameter*>(stored)->SetValues(x, y, z, w);
    return kSuccess;
}

ErrorCode Shader::SetArray(ShaderSlot slot, const float* data, std::uint32_t count)
{
    ShaderParameter* stored = GetSlot(slot);
    if (!stored || stored->GetKind() < kParameterFloatArray || stored->GetKind() > kParameterFloat4Array)
        return kErrNoConstant;
    // The element size stays that of the stored kind: a count of 5 in a float3 array means 15
    // floats.
    static_cast<ShaderArrayParameter*>(stored)->SetData(data, count);
    return kSuccess;
}

ErrorCode Shader::SetMatrix(ShaderSlot slot, const Matrix4x4& value)
{
    ShaderParameter* stored = GetSlot(slot);
    if (!stored || stored->GetKind() != kParameterMatrix4x4)
        return kErrNoConstant;
    static_cast<ShaderMatrix4x4*>(stored)->SetValue(value);
    return kSuccess;
}

std::string Shader::GetCompilerErrors() const
{
    return m_implementation ? m_implementation->GetCompilerErrors() : std::string();
}

} // namespace GPU
