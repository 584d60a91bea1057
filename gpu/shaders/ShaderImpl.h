// The device side of a shader: compiling, the device shader object, its
// binding and the upload of the stored parameters. One implementation per
// shading language and shader kind (ShaderImplHLSL.h); the shader owns it.
#pragma once

#include "gpu/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace GPU {

class Renderer;
class Shader;
class ShaderParameter;

using ShaderParameterList = std::vector<std::unique_ptr<ShaderParameter>>;

class ShaderImpl {
public:
    ShaderImpl(Shader* shader, Renderer* renderer) : m_shader(shader), m_renderer(renderer) {}
    ShaderImpl(const ShaderImpl&) = delete;
    ShaderImpl& operator=(const ShaderImpl&) = delete;
    virtual ~ShaderImpl() = default;

    // Whether the compiled shader has a top-level constant of the
    // parameter's 8-bit name; false when compiling failed.
    virtual bool HasConstant(const ShaderParameter& parameter) const = 0;
    // Sets the device shader (-100 when the device refuses, or there is no
    // device shader) / sets none for this shader's kind.
    virtual ErrorCode Bind() = 0;
    virtual ErrorCode Unbind() = 0;
    // 0, or -100 with the messages kept for GetCompilerErrors.
    virtual ErrorCode Compile(const std::wstring& source) = 0;
    // Makes / releases the device shader object from the compiled code.
    virtual ErrorCode Create() = 0;
    virtual ErrorCode Release() = 0;
    // Writes every parameter into the constants in order; -100 at the first
    // that fails, the rest then unwritten.
    virtual ErrorCode UploadParameters(const ShaderParameterList& parameters) = 0;
    // The compiler's messages up to their terminating zero; empty for none.
    virtual std::string GetCompilerErrors() const = 0;

protected:
    Shader* m_shader;
    Renderer* m_renderer;
};

} // namespace GPU
