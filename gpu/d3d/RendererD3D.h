// The Direct3D family: the implementations of the abstract layer of gpu/ (the
// renderer of its top, the meshes, textures, shaders and matrices of its
// families) on platform/d3d9. Only gpu/'s top and its drawing, shaders and
// textures families, core/ and platform/ are used here.

// The renderer on the Direct3D-shaped device of platform/d3d9.
#pragma once

#include "gpu/Renderer.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {
class Device;
class Direct3D;
} // namespace d3d9

namespace GPU {

class RendererD3D : public Renderer {
public:
    // Creates the device (hardware vertex processing, then software); in
    // error with -2 when both fail or direct3D is null.
    RendererD3D(const DisplayProperties& display, IntSize backBufferSize, RendererOptions options,
                d3d9::Direct3D* direct3D);
    ~RendererD3D() override;

    d3d9::Device* GetDevice() const { return m_device; }
    // The device format for a texture format kind: A8 falls back to A8L8,
    // UYVY and YUY2 to X8R8G8B8 when the device refuses them as textures;
    // -20 when the chosen format is refused too (or the kind is unknown).
    ErrorCode GetTextureFormat(std::int32_t formatKind, d3d9::Format* format);

    ErrorCode ClearDepth(float depth) override;
    ErrorCode ClearColor(const Color& color) override;
    Matrix4x4 GetShaderWorldProjection() override;
    ErrorCode Enable(std::int32_t stateKind, bool on) override;
    ErrorCode SetBlending(const Blending& blending) override;
    ErrorCode SetFillMode(std::int32_t fillMode) override;
    ErrorCode SetCullMode(std::int32_t cullMode) override;
    Vector2 GetTexelOffset(IntSize targetSize) override;
    Vector2 GetBackBufferTexelOffset() override;
    void WaitForDrawing() override;

protected:
    ErrorCode InitDevice() override;
    ErrorCode DoBeginSceneOnTexture(Texture2D* target, TextureImpl* implementation) override;
    ErrorCode DoSetSecondTarget(TextureImpl* implementation) override;
    ErrorCode DoBeginSceneOnBackBuffer() override;
    ErrorCode DoEndScene() override;
    ErrorCode OnBeginFrame() override;
    ErrorCode OnEndFrame() override;
    ErrorCode DoBindMapping(Mapping* mapping) override;
    ErrorCode DoUnbindMapping() override;
    ErrorCode DoBindProgram() override;
    ErrorCode DoUnbindProgram() override;
    ErrorCode DoPresent() override;
    void OnPresentationOverlapped(bool overlap) override;
    ErrorCode SetViewport(IntSize origin, IntSize size) override;
    void FillDeviceCaps() override;

private:
    bool Accepts(d3d9::Format format);

    d3d9::Device* m_device = nullptr;      // owned (one reference)
    std::uint32_t m_presentsSinceAdapterAsked = 0;
    d3d9::Direct3D* m_direct3D = nullptr;  // the service's
    d3d9::Format m_backBufferFormat = d3d9::Format::X8R8G8B8;
    d3d9::PresentParameters m_presentParameters;
};

} // namespace GPU
