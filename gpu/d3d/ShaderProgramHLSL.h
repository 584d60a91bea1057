// The shader programs that the creation functions make from HLSL shaders
// (ShaderProgram.h has their behaviour). The caller owns the program and
// destroys it before its shaders.
#pragma once

#include "gpu/shaders/ShaderProgram.h"

namespace GPU {

class ShaderProgramHLSL : public ShaderProgram {
public:
    ShaderProgramHLSL(VertexShader* vertexShader, PixelShader* pixelShader) : ShaderProgram(vertexShader, pixelShader)
    {
    }
    explicit ShaderProgramHLSL(VertexShader* vertexShader) : ShaderProgram(vertexShader) {}
    explicit ShaderProgramHLSL(PixelShader* pixelShader) : ShaderProgram(pixelShader) {}
};

// The new program, also when it is in error; null only when memory runs out.
ShaderProgramHLSL* CreateShaderProgramHLSL(VertexShader* vertexShader, PixelShader* pixelShader);
ShaderProgramHLSL* CreateVertexShaderProgramHLSL(VertexShader* vertexShader);
ShaderProgramHLSL* CreatePixelShaderProgramHLSL(PixelShader* pixelShader);

} // namespace GPU
