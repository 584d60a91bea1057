// The textures a shader effect's passes read: render targets that passes
// draw into, pictures read from files, and the audio waveform and spectrum.
// This is their description as the effect file gives it; each kind is
// copied by its own copy constructor through Clone.
#pragma once

#include "effects/FXComponentList.h"

#include <cstdint>
#include <memory>
#include <string>

class FXTexture : public ShaderFXComponent {
public:
    enum Kind : std::uint32_t { RenderTarget = 2, Picture = 3, WaveForm = 4, Spectrum = 5 };
    // The texture format kind of a texture that passes draw into (ARGB32).
    static constexpr std::uint32_t kFormatARGB32 = 3;

    virtual std::unique_ptr<FXTexture> Clone() const = 0;

    std::wstring name;
    Kind GetKind() const { return m_kind; }
    std::uint32_t dimension = 2;
    // The size is a fraction of the output's (1 is the whole side).
    bool relativeSize = false;
    float size[3] = {0.0f, 0.0f, 1.0f};
    std::uint32_t format = kFormatARGB32;

protected:
    explicit FXTexture(Kind kind) : m_kind(kind) {}
    FXTexture(const FXTexture&) = default;

private:
    Kind m_kind;
};

class FXTexture_RenderTarget : public FXTexture {
public:
    FXTexture_RenderTarget() : FXTexture(RenderTarget) {}
    FXTexture_RenderTarget(const FXTexture_RenderTarget&) = default;
    std::unique_ptr<FXTexture> Clone() const override;

    bool doubleBuffered = false;
    // As the file says; IsPrivate adds the targets that cannot be borrowed.
    bool privateTarget = false;

    // A target owns its textures when the file says so, when it is double
    // buffered or when it does not cover the whole output; the others borrow
    // one of the output's size from the render-target pool every frame.
    bool IsPrivate() const;
    // The target's size on an output of width by height.
    void GetTargetSize(int width, int height, int& targetWidth, int& targetHeight) const;
};

class FXTexture_FromFile : public FXTexture {
public:
    FXTexture_FromFile() : FXTexture(Picture) {}
    FXTexture_FromFile(const FXTexture_FromFile&) = default;
    std::unique_ptr<FXTexture> Clone() const override;

    // The full path: the effect file's folder followed by the file's text.
    std::wstring path;
};

// The two audio textures, 512 by 1, named after the shader inputs.
class FXTexture_Audio : public FXTexture {
protected:
    FXTexture_Audio(Kind kind, const wchar_t* textureName);
    FXTexture_Audio(const FXTexture_Audio&) = default;
};

class FXTexture_WaveForm : public FXTexture_Audio {
public:
    FXTexture_WaveForm() : FXTexture_Audio(WaveForm, L"input_waveform") {}
    FXTexture_WaveForm(const FXTexture_WaveForm&) = default;
    std::unique_ptr<FXTexture> Clone() const override;
};

class FXTexture_Spectrum : public FXTexture_Audio {
public:
    FXTexture_Spectrum() : FXTexture_Audio(Spectrum, L"input_spectrum") {}
    FXTexture_Spectrum(const FXTexture_Spectrum&) = default;
    std::unique_ptr<FXTexture> Clone() const override;
};

// Always begins with the waveform and the spectrum texture.
class FXTextureList : public FXComponentList<FXTexture, 16> {
public:
    FXTextureList();
    FXTexture* FindTexture(const std::wstring& name) const { return Find(name); }
};
