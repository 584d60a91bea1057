// HLSL to GLSL inside the translator process: glslang's HLSL front end
// (Direct3D 9 compatibility) makes SPIR-V, and SPIRV-Cross turns it into
// GLSL 4.50 and reflects the constants.
//
// What the GLSL keeps of Direct3D 9:
// - vertex outputs and pixel inputs meet by semantic (Semantics.h); a
//   vertex output POSITION is the clip position, a pixel input VPOS the
//   pixel's window position (its top-left corner, not its centre);
// - fmod keeps the sign of its first argument (kShaderPrelude);
// - constants sit in float4 registers (ConstantTable.h) read from one
//   uniform block per stage; sampler register N reads texture stage N;
// - every vertex program ends by adding the device's half-pixel shift and
//   turning y over (kClipSpaceEnding);
// - vs_1_x and vs_2_x clamp their COLOR0/COLOR1 outputs to 0..1 before
//   interpolation, and pixel shaders from ps_2_0 on may write DEPTH.
//
// Before parsing, the preprocessed text must declare no global twice
// (GlobalNames.h); after it, code nesting deeper than kMaxNestingDepth
// levels is refused, so that the later stages and the GL driver handle
// what comes out on an ordinary thread's stack.
#pragma once

#include "platform/d3d9/ShaderTranslation.h"

#include <cstddef>

namespace d3d9 {

// glslang::InitializeProcess must have run. The parsers recurse once per
// nesting level: the caller provides a stack deep enough for the nesting
// that the translation accepts.
bool TranslateHlsl(const char* source, std::size_t length, const ShaderTarget& target, TranslationResult* result);

} // namespace d3d9
