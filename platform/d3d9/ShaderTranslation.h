// What the shader translator makes of one HLSL text, and the bytes in which
// the translator process hands it back (ShaderTranslator.h). The compiler
// reads those bytes as untrusted: any length or value out of place makes
// the whole reply unreadable.
#pragma once

#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/Semantics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3d9 {

// The longest source the compiler takes, and how deeply its code may nest.
constexpr std::size_t kMaxShaderSourceLength = 65536;
constexpr int kMaxNestingDepth = 1000;

// Put before every source: HLSL's fmod takes the sign of x, where the front
// end would give GLSL's mod, which takes the sign of y. The line directive
// keeps message lines right.
inline constexpr char kShaderPrelude[] = "#define fmod(x, y) ((x) - (y) * trunc((x) / (y)))\n#line 1\n";

// The stage a text is translated for, and what its profile asks beyond it:
// vertex colours clamped to 0..1 before they are interpolated (vs_1_x and
// vs_2_x), a pixel depth output (ps_2_0 on). It crosses to the translator
// as one word.
struct ShaderTarget {
    ShaderStage stage = ShaderStage::Pixel;
    bool clampsColors = false;
    bool allowsDepth = false;

    std::uint32_t Encode() const
    {
        return (stage == ShaderStage::Vertex ? 0u : 1u) | (clampsColors ? 2u : 0u) | (allowsDepth ? 4u : 0u);
    }
    // False for a word that no target encodes.
    static bool Decode(std::uint32_t word, ShaderTarget* target)
    {
        if (word > 7)
            return false;
        target->stage = (word & 1u) ? ShaderStage::Pixel : ShaderStage::Vertex;
        target->clampsColors = (word & 2u) != 0;
        target->allowsDepth = (word & 4u) != 0;
        return true;
    }
};

struct Translation {
    std::string glsl;
    std::vector<ConstantDesc> constants;  // those the shader reads, then its samplers
    std::uint32_t registers = 0;          // float4 registers the uniform block covers
    // Per varying location, the components the vertex stage writes or the
    // pixel stage reads; 0 where it has none.
    std::uint8_t varyings[kVaryingLocations] = {};
};

// The outcome of translating one text: the translation when `translated`,
// and the compiler's messages (errors, or warnings beside a translation).
struct TranslationResult {
    bool translated = false;
    std::string messages;
    Translation translation;
};

std::string EncodeTranslationResult(const TranslationResult& result);
// False when the bytes are not exactly one encoded result.
bool DecodeTranslationResult(const std::string& bytes, TranslationResult* result);

} // namespace d3d9
