// HLSL vertex and pixel shaders: the constructors compile the source for a
// profile ("vs_1_1" ... "vs_3_0", "ps_1_1" ... "ps_3_0") with the entry
// point "main". A failed compile leaves the shader in error with -100 and
// its messages in GetCompilerErrors, which the callers log. Callers load
// the text themselves (shader resources or effect files) and own the
// shaders they create; everything runs on the renderer's thread.
#pragma once

#include "gpu/shaders/Shader.h"

#include <cstdint>
#include <string>

namespace GPU {

class VertexShaderHLSL : public VertexShader {
public:
    VertexShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile);
};

class PixelShaderHLSL : public PixelShader {
public:
    PixelShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile);
};

// The new shader, also when it is in error; null only when memory runs out.
VertexShaderHLSL* CreateVertexShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile);
PixelShaderHLSL* CreatePixelShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile);
// The profile "ps_2_0".
PixelShaderHLSL* CreatePixelShaderHLSLDefaultProfile(Renderer* renderer, const std::wstring& source);

// The GPU level (GPULevelService.h) that a profile needs, so that effects
// the card cannot run are left out. The profile is matched exactly
// (case-sensitive); false, and level untouched, for one not in the table.
bool GetShaderProfileLevel(const std::wstring& profile, std::int32_t& level);

} // namespace GPU
