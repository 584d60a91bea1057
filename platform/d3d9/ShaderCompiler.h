// The HLSL compiler of the layer's utility library. The translation to
// GLSL 4.50 runs in a process of its own (ShaderTranslator.h), which
// translator/HlslTranslation.h describes; every failure there, a crash of
// the shader libraries included, is a failed compile with a message.
//
// Shader text may come from user files, so what would exhaust the process
// fails with a message instead: sources over 64 KiB, macros that expand
// beyond a bound or nest deeply (MacroBudget.h), and code nesting deeper
// than 1000 levels.
//
// Any thread may compile.
#pragma once

#include "platform/d3d9/ConstantStore.h"
#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Semantics.h"
#include "platform/d3d9/Types.h"

#include <cstddef>
#include <string>

namespace d3d9 {

// A block of bytes returned by the compiler; messages end with a zero.
class Buffer : public Unknown {
public:
    static Buffer* Create(const void* data, std::size_t size);
    void* GetBufferPointer() { return m_data.data(); }
    std::size_t GetBufferSize() const { return m_data.size(); }

private:
    ~Buffer() override = default;
    std::string m_data;
};

// Compiles `length` bytes of HLSL for a profile ("vs_1_1" ... "vs_3_0",
// "ps_1_1" ... "ps_3_0"). On success: the code (for CreateVertexShader or
// CreatePixelShader), the warnings (null when there are none) and the
// constant table. On failure, kFail with only the messages. Macros, include
// handlers and flags are not supported and must be null / 0.
Result CompileShader(const char* source, std::size_t length, const void* defines, const void* include,
                     const char* entry, const char* profile, std::uint32_t flags, Buffer** code, Buffer** messages,
                     ConstantTable** constantTable);

// What compiled code holds, as the device reads it; false for bytes that
// are no compiled code.
struct ShaderCodeInfo {
    ShaderStage stage = ShaderStage::Vertex;
    std::uint32_t constantRegisters = 0;  // registers the uniform block covers
    // Per varying location (Semantics.h), the components that the vertex
    // stage writes or the pixel stage reads; 0 where it has none.
    std::uint8_t varyings[kVaryingLocations] = {};
    const char* glsl = nullptr;  // zero-terminated
};
bool ReadShaderCode(const void* code, ShaderCodeInfo* info);

} // namespace d3d9
