// An HLSL shader of a shader effect: its source and profile as the file
// gives them, and the shader compiled from them. Vertex and pixel shaders
// share one list and one name space.
#pragma once

#include "effects/shader/FXComponentList.h"

#include <cstdint>
#include <string>

namespace GPU {
class PixelShader;
class Renderer;
class Shader;
class VertexShader;
} // namespace GPU

class FXShader : public ShaderFXComponent {
public:
    enum Kind : std::int32_t { Pixel = 0, Vertex = 1 };

    // At most these many characters; longer texts refuse the file.
    static constexpr std::size_t kMaxProfileLength = 31;
    static constexpr std::size_t kMaxCodeLength = 16384;

    FXShader() = default;
    // Shares the compiled shader without owning it: only the effect's own
    // list compiles and releases.
    FXShader(const FXShader& other);
    FXShader& operator=(const FXShader&) = delete;
    // Deletes a compiled shader of its own.
    ~FXShader() override;

    // Compiles the code for the renderer with the entry point "main"; a
    // shader compiled already answers true at once, so passes that share a
    // shader compile it once. A failure logs the shader's name and the
    // compiler's message and keeps nothing.
    bool Compile(GPU::Renderer* renderer);
    // Deletes the compiled shader (a copy only forgets the shared one).
    void Release();

    std::wstring name;
    std::wstring profile;
    std::wstring code;
    Kind kind = Pixel;

    GPU::Shader* GetCompiled() const { return m_compiled; }
    // The compiler's message of the last failed compile, 8-bit text.
    const std::string& GetCompilerErrors() const { return m_compilerErrors; }
    // The compiled shader as its kind; null for the other kind or before
    // compiling.
    GPU::VertexShader* GetVertexShader() const;
    GPU::PixelShader* GetPixelShader() const;

private:
    GPU::Shader* m_compiled = nullptr;
    bool m_ownsCompiled = false;
    std::string m_compilerErrors;
};

// Vertex shaders first, then pixel shaders, each in file order.
class FXShaderList : public FXComponentList<FXShader, 64> {
public:
    FXShader* FindShader(const std::wstring& name) const { return Find(name); }
};
