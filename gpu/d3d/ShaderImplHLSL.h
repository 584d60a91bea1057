// HLSL shaders on the Direct3D-shaped device: compiled in process for a
// profile with the entry point "main" (platform/d3d9/ShaderCompiler.h),
// with the constant table the compiler returns. Shader text may come from
// user files: it is bounded in length, and every failure of the compiler,
// exceptions included, is a failed compile (-100) with a message.
#pragma once

#include "gpu/shaders/ShaderImpl.h"

#include <cstddef>
#include <string>

namespace d3d9 {
class Buffer;
class ConstantTable;
class Device;
class PixelShader;
class VertexShader;
} // namespace d3d9

namespace GPU {

// The longest source text compiled, in characters: what a shader effect's
// code field holds.
constexpr std::size_t kMaxShaderSourceLength = 16384;

class ShaderImplHLSL : public ShaderImpl {
public:
    // Releases the code, the messages and the constant table.
    ~ShaderImplHLSL() override;

    bool HasConstant(const ShaderParameter& parameter) const override;
    ErrorCode Compile(const std::wstring& source) override;
    ErrorCode UploadParameters(const ShaderParameterList& parameters) override;
    std::string GetCompilerErrors() const override;

    const std::wstring& GetProfile() const { return m_profile; }

protected:
    // The renderer is the shader's; the device is null unless it is a
    // RendererD3D, and every device call then fails.
    ShaderImplHLSL(Shader* shader, std::wstring profile);

    d3d9::Device* m_device = nullptr;
    d3d9::Buffer* m_code = nullptr;
    d3d9::Buffer* m_messages = nullptr;
    d3d9::ConstantTable* m_constants = nullptr;

    // Adds GL's reason for not linking the compiled code to the messages,
    // which GetCompilerErrors then returns.
    void SetLinkMessage(const std::string& log);

private:
    void SetMessage(const std::string& message);

    std::wstring m_profile;
};

class VertexShaderImplHLSL : public ShaderImplHLSL {
public:
    VertexShaderImplHLSL(Shader* shader, std::wstring profile) : ShaderImplHLSL(shader, std::move(profile)) {}
    ~VertexShaderImplHLSL() override;
    ErrorCode Bind() override;
    ErrorCode Unbind() override;
    ErrorCode Create() override;
    ErrorCode Release() override;

private:
    d3d9::VertexShader* m_deviceShader = nullptr;
};

class PixelShaderImplHLSL : public ShaderImplHLSL {
public:
    PixelShaderImplHLSL(Shader* shader, std::wstring profile) : ShaderImplHLSL(shader, std::move(profile)) {}
    ~PixelShaderImplHLSL() override;
    ErrorCode Bind() override;
    ErrorCode Unbind() override;
    ErrorCode Create() override;
    ErrorCode Release() override;

private:
    d3d9::PixelShader* m_deviceShader = nullptr;
};

} // namespace GPU
