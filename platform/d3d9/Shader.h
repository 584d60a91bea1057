// Vertex and pixel shaders of a device: each one GL program of one stage,
// made from the code of `CompileShader` by `Device::CreateVertexShader` or
// `Device::CreatePixelShader`, and bound with `SetVertexShader` /
// `SetPixelShader`. The device combines the bound programs at each draw,
// with a fixed-function program of its own for a missing half.
#pragma once

#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Semantics.h"
#include "platform/d3d9/ShaderCompiler.h"

namespace d3d9 {

class ShaderObject : public Resource {
public:
    ShaderStage GetStage() const { return m_stage; }
    // Layer extras, for the device's draw path.
    unsigned GetProgram() const { return m_program; }
    std::uint32_t GetConstantRegisters() const { return m_constantRegisters; }
    const std::uint8_t* GetVaryings() const { return m_varyings; }

protected:
    ShaderObject(Device* device, ShaderStage stage) : Resource(device, true), m_stage(stage) {}
    void DestroyGL() override;

private:
    friend class Device;
    // Builds the program from compiled code of this stage; false when the
    // code is not such code or GL refuses it, GL's reason then in `log`
    // when given. Context current.
    bool Build(const void* code, std::string* log);

    ShaderStage m_stage;
    unsigned m_program = 0;
    std::uint32_t m_constantRegisters = 0;
    std::uint8_t m_varyings[kVaryingLocations] = {};
};

class VertexShader : public ShaderObject {
private:
    friend class Device;
    explicit VertexShader(Device* device) : ShaderObject(device, ShaderStage::Vertex) {}
};

class PixelShader : public ShaderObject {
private:
    friend class Device;
    explicit PixelShader(Device* device) : ShaderObject(device, ShaderStage::Pixel) {}
};

// A separable GL program of one stage from GLSL; 0 when GL refuses it, the
// reason then in `log` when given. Context current.
unsigned BuildStageProgram(ShaderStage stage, const char* glsl, std::string* log);

} // namespace d3d9
