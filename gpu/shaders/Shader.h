// The shaders family: shaders, the programs that bind them and the named
// parameters of their constants; the device side is gpu/d3d's. It uses the
// top of gpu/ (Object).

// A shader of one renderer, compiled from source text when it is created
// (ShaderHLSL.h). It keeps named parameters and uploads them each time it
// is bound; shader programs acquire it, and the first acquisition makes
// the device shader object, the last release frees it.
//
// Each stored parameter keeps its slot for the shader's life. What draws
// every frame stores its parameters once, when it builds the shader
// (AddParameter), and then overwrites their values through the slots
// (SetFloat, SetVector, ...), which allocates nothing; SetParameter by name
// is for set-up.
//
// Ownership: the caller owns its shaders; every program made from a shader
// is destroyed before the shader. Created, bound and destroyed on the
// thread that owns the renderer; nothing is locked.
#pragma once

#include "gpu/Object.h"
#include "gpu/shaders/ShaderImpl.h"
#include "gpu/shaders/ShaderParameter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace GPU {

// The place of a stored parameter in its shader's table; kNoSlot for a
// parameter the shader refused.
using ShaderSlot = std::int32_t;
constexpr ShaderSlot kNoSlot = -1;

class Shader : public Object {
public:
    // Releases the device shader if a program still holds it.
    ~Shader() override;

    // Device object lifetime, for shader programs. Acquire makes the device
    // shader when none is held (-100 on failure) and counts the holder even
    // then, so that the matching Release stays balanced. Release: -71 when
    // nothing holds the shader.
    ErrorCode Acquire();
    ErrorCode Release();
    // Sets the shader on the device, then uploads the stored parameters in
    // the order they were first stored; the first error is returned.
    ErrorCode Bind();
    ErrorCode Unbind();
    ErrorCode Compile(const std::wstring& source);
    // Keeps a copy of the parameter, replacing a stored one of the same
    // (case-sensitive) name; -70 and nothing stored when the compiled shader
    // has no constant of that name, as for every name when compiling failed.
    // A value stored while the shader is bound reaches the device at its
    // next binding.
    ErrorCode SetParameter(const ShaderParameter& parameter);
    // SetParameter, giving the slot of the stored parameter (kNoSlot when
    // refused). A parameter of a name already stored takes over its slot:
    // its value is copied in place when the kind is the same, else the
    // stored one is replaced.
    ShaderSlot AddParameter(const ShaderParameter& parameter);
    // Overwrite the value in a slot. SetFloat and SetVector take any of the
    // four vector kinds (the floats not given are 0, as the shader receives
    // them), SetArray the array kinds (the caller's floats, kept as
    // ShaderArrayParameter says), SetMatrix a 4x4 matrix. -70 and nothing
    // changed for kNoSlot, a slot beyond the table or a parameter of
    // another kind.
    ErrorCode SetFloat(ShaderSlot slot, float value) { return SetVector(slot, value, 0, 0, 0); }
    ErrorCode SetVector(ShaderSlot slot, const Vector2& value) { return SetVector(slot, value.x, value.y, 0, 0); }
    ErrorCode SetVector(ShaderSlot slot, const Vector3& value) { return SetVector(slot, value.x, value.y, value.z, 0); }
    ErrorCode SetVector(ShaderSlot slot, const Vector4& value)
    {
        return SetVector(slot, value.x, value.y, value.z, value.w);
    }
    ErrorCode SetVector(ShaderSlot slot, float x, float y, float z, float w);
    ErrorCode SetArray(ShaderSlot slot, const float* data, std::uint32_t count);
    ErrorCode SetMatrix(ShaderSlot slot, const Matrix4x4& value);
    // The compiler's messages (8-bit text); empty when there were none.
    std::string GetCompilerErrors() const;
    ShaderImpl* GetImplementation() const { return m_implementation.get(); }

    Renderer* GetRenderer() const { return m_renderer; }
    const std::wstring& GetSource() const { return m_source; }
    const ShaderParameterList& GetParameters() const { return m_parameters; }
    std::uint32_t GetAcquisitionCount() const { return m_acquisitions; }
    // The stored parameter in the slot, or null.
    ShaderParameter* GetSlot(ShaderSlot slot) const;

protected:
    Shader(Renderer* renderer, std::wstring source);
    // Called once by the subclass's constructor, before it compiles.
    void SetImplementation(std::unique_ptr<ShaderImpl> implementation) { m_implementation = std::move(implementation); }

private:
    Renderer* m_renderer;
    std::wstring m_source;
    std::unique_ptr<ShaderImpl> m_implementation;
    // Grows as needed: a shader effect's pass sets about thirty names.
    ShaderParameterList m_parameters;
    std::uint32_t m_acquisitions = 0;
};

class VertexShader : public Shader {
protected:
    using Shader::Shader;
};

class PixelShader : public Shader {
protected:
    using Shader::Shader;
};

} // namespace GPU
