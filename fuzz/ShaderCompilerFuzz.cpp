// Feeds arbitrary bytes to the HLSL compiler as shader text, the way a
// shader effect's code reaches it: the first byte picks a vertex or a
// pixel profile, the rest is the source. A crash, a hang or undefined
// behaviour is a finding; a failed compile is not, and neither is a crash
// of the shader libraries, which the compiler runs in its translator
// process and reports as a failed compile.
#include "platform/d3d9/ShaderCompiler.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kProfiles[] = {"ps_2_0", "vs_2_0", "ps_3_0", "vs_1_1"};
    const char* profile = kProfiles[data[0] % 4];
    d3d9::Buffer* code = nullptr;
    d3d9::Buffer* messages = nullptr;
    d3d9::ConstantTable* table = nullptr;
    d3d9::CompileShader(reinterpret_cast<const char*>(data + 1), size - 1, nullptr, nullptr, "main", profile, 0, &code,
                        &messages, &table);
    if (code)
        code->Release();
    if (messages)
        messages->Release();
    if (table)
        table->Release();
    return 0;
}
