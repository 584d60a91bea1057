// An HLSL shader of a shader effect: its source and profile as the file
// gives them. Vertex and pixel shaders share one list and one name space.
#pragma once

#include "effects/FXComponentList.h"

#include <cstdint>
#include <string>

namespace GPU {
class Shader;
}

class FXShader : public ShaderFXComponent {
public:
    enum Kind : std::int32_t { Pixel = 0, Vertex = 1 };

    // At most these many characters; longer texts refuse the file.
    static constexpr std::size_t kMaxProfileLength = 31;
    static constexpr std::size_t kMaxCodeLength = 16384;

    FXShader() = default;
    // Shares the compiled shader without owning it: only the effect's own
    // list compiles and releases.
    FXShader(const FXShader&) = default;
    FXShader& operator=(const FXShader&) = delete;

    std::wstring name;
    std::wstring profile;
    std::wstring code;
    Kind kind = Pixel;
    GPU::Shader* GetCompiled() const { return m_compiled; }

private:
    GPU::Shader* m_compiled = nullptr;
};

// Vertex shaders first, then pixel shaders, each in file order.
class FXShaderList : public FXComponentList<FXShader, 64> {
public:
    FXShader* FindShader(const std::wstring& name) const { return Find(name); }
};
