// The common base of every part of a shader effect (textures, samplers,
// variables, shaders, passes, conditions, shapes and their lists): a failure
// flag that construction or GPU set-up raises and that each owner tests
// before it keeps the part.
#pragma once

#include <string>

class ShaderFXComponent {
public:
    virtual ~ShaderFXComponent() = default;

    bool HasFailed() const { return m_failed; }
    void SetFailed() { m_failed = true; }

protected:
    ShaderFXComponent() = default;
    ShaderFXComponent(const ShaderFXComponent&) = default;
    ShaderFXComponent& operator=(const ShaderFXComponent&) = default;

private:
    bool m_failed = false;
};

// A text of an effect file through the toolkit's translation when a
// translation catalogue is set, else as it stands.
std::wstring TranslateShaderFXText(const std::wstring& text);
