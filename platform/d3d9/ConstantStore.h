// Where shader constants live: the device's float4 constant registers, one
// file for vertex shaders and one for pixel shaders. Constant tables write
// through this interface only, so that they can be tested without a device.
#pragma once

#include "platform/d3d9/Types.h"

namespace d3d9 {

enum class ShaderStage : std::uint32_t { Vertex = 0, Pixel = 1 };

class ConstantStore {
public:
    // Writes registerCount whole registers (4 floats each) from data.
    virtual Result SetShaderConstantF(ShaderStage stage, std::uint32_t startRegister, const float* data,
                                      std::uint32_t registerCount) = 0;

protected:
    ~ConstantStore() = default;
};

} // namespace d3d9
