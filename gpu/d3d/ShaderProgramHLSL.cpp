/*
 * Allocates shader programs from a vertex shader, a pixel shader or both; the non-throwing new
 * turns a failed allocation of the program object into null.
 */
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <new>

namespace GPU {

ShaderProgramHLSL* CreateShaderProgramHLSL(VertexShader* vertexShader, PixelShader* pixelShader)
{
    return new (std::nothrow) ShaderProgramHLSL(vertexShader, pixelShader);
}

ShaderProgramHLSL* CreateVertexShaderProgramHLSL(VertexShader* vertexShader)
{
    return new (std::nothrow) ShaderProgramHLSL(vertexShader);
}

ShaderProgramHLSL* CreatePixelShaderProgramHLSL(PixelShader* pixelShader)
{
    return new (std::nothrow) ShaderProgramHLSL(pixelShader);
}

} // namespace GPU
