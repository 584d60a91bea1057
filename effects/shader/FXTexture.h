// The textures a shader effect's passes read: render targets that passes
// draw into, pictures read from files, and the audio waveform and spectrum.
// Each kind is copied by its own copy constructor through Clone; a copy
// takes the description only, never the GPU objects, which a processor's
// copy makes for itself with CreateGPUResources.
//
// Contract: the GPU side (CreateGPUResources, GetTexture, the borrowing of
// render targets, the audio refresh) runs on the render thread only.
#pragma once

#include "effects/shader/FXComponentList.h"
#include "gpu/targets/RenderTarget2D.h"

#include <cstdint>
#include <memory>
#include <string>

class VisualSource;

class FXTexture : public ShaderFXComponent {
public:
    enum Kind : std::uint32_t { RenderTarget = 2, Picture = 3, WaveForm = 4, Spectrum = 5 };
    // The texture format kind of a texture that passes draw into (ARGB32).
    static constexpr std::uint32_t kFormatARGB32 = 3;

    ~FXTexture() override = default;
    virtual std::unique_ptr<FXTexture> Clone() const = 0;
    // Makes the GPU objects for an output of width by height: 0, or -1 when
    // they cannot be made.
    virtual int CreateGPUResources(GPU::Renderer* renderer, int outputWidth, int outputHeight) = 0;
    // The texture passes read this frame; null when there is none.
    virtual GPU::Texture* GetTexture() { return texture; }

    std::wstring name;
    Kind GetKind() const { return m_kind; }
    std::uint32_t dimension = 2;
    // The size is a fraction of the output's (1 is the whole side).
    bool relativeSize = false;
    float size[3] = {0.0f, 0.0f, 1.0f};
    std::uint32_t format = kFormatARGB32;
    // Set once the texture has its GPU objects or its share of an audio
    // texture.
    bool inUse = false;
    // The texture samplers read (a render target's front), not owned here.
    GPU::Texture* texture = nullptr;

protected:
    explicit FXTexture(Kind kind) : m_kind(kind) {}
    // The description only.
    FXTexture(const FXTexture& other);

private:
    Kind m_kind;
};

class FXTexture_RenderTarget : public FXTexture {
public:
    FXTexture_RenderTarget() : FXTexture(RenderTarget) {}
    FXTexture_RenderTarget(const FXTexture_RenderTarget& other);
    ~FXTexture_RenderTarget() override;
    std::unique_ptr<FXTexture> Clone() const override;

    // A private target makes its own targets of its size, cleared to
    // transparent black (the front of a double-buffered one is read before
    // anything is drawn into it); the others make nothing.
    int CreateGPUResources(GPU::Renderer* renderer, int outputWidth, int outputHeight) override;
    // Around a frame, a pooled target borrows a target of the pool as its
    // front and back and gives it back; a private one does neither. Borrow
    // leaves a target without texture when the pool has none to lend.
    void Borrow();
    void GiveBack();
    // After a pass drew into it, a double-buffered target shows what was
    // drawn and draws next into the other.
    void Swap();
    // What passes draw into: the back target, null while a pooled one has
    // none.
    GPU::RenderTarget2D* GetBackTarget() const { return m_back; }

    bool doubleBuffered = false;
    // As the file says; IsPrivate adds the targets that cannot be borrowed.
    bool privateTarget = false;

    // A target owns its textures when the file says so, when it is double
    // buffered or when it does not cover the whole output; the others borrow
    // one of the output's size from the render-target pool every frame.
    bool IsPrivate() const;
    // The target's size on an output of width by height.
    void GetTargetSize(int width, int height, int& targetWidth, int& targetHeight) const;

private:
    std::unique_ptr<GPU::RenderTarget2D> m_front, m_second;  // a private target's own
    GPU::RenderTarget2D* m_back = nullptr;
};

class FXTexture_FromFile : public FXTexture {
public:
    FXTexture_FromFile() : FXTexture(Picture) {}
    FXTexture_FromFile(const FXTexture_FromFile& other);
    // Deletes the uploaded texture, then releases, closes and deletes the
    // source.
    ~FXTexture_FromFile() override;
    std::unique_ptr<FXTexture> Clone() const override;

    // Opens the file at its own size and uploads its frame: a 2D texture of
    // the frame's size, or a volume of the texture's size (RGB without
    // alpha). -1 when nothing opens the file, the source has no frame yet,
    // the dimension is 1, or the texture cannot be made.
    int CreateGPUResources(GPU::Renderer* renderer, int outputWidth, int outputHeight) override;
    // A movie plays inside the effect: each call ticks it with the program
    // time and takes its current frame. Anything else gives the upload.
    GPU::Texture* GetTexture() override;

    // The full path: the effect file's folder followed by the file's text.
    std::wstring path;

private:
    void Free();

    GPU::Renderer* m_renderer = nullptr;
    VisualSource* m_source = nullptr;  // owned
    std::unique_ptr<GPU::Texture> m_upload;
};

// The two audio textures, 512 by 1, named after the shader inputs. Every
// instance of a kind shows one shared texture (FXAudioTextures.h), counted
// by its users: the first makes it, the last frees it.
class FXTexture_Audio : public FXTexture {
public:
    ~FXTexture_Audio() override;
    int CreateGPUResources(GPU::Renderer* renderer, int outputWidth, int outputHeight) override;

protected:
    FXTexture_Audio(Kind kind, const wchar_t* textureName);
    FXTexture_Audio(const FXTexture_Audio& other) : FXTexture(other) {}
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
