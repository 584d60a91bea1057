// A renderer: one device with a back buffer, opened on a window or off
// screen. It opens and closes scenes on the back buffer or on a render
// target, sets the render states, binds mappings and shader programs, draws
// meshes, switches lights, owns the world and projection matrices and
// presents. `GPU::Renderer` keeps the state and checks the calling order;
// the device-specific half is the virtual operations, implemented by
// `RendererD3D`.
//
// Created through the GPU service (Service.h), then used by one thread at a
// time: the thread that created it, until it is deleted. The engine's
// renderer may be deleted by the user-interface thread after the render
// thread has ended.
//
// Order within a frame: BeginFrame; any number of scenes (BeginScene...,
// states, BindProgram, BindMapping, DrawMesh, EndScene); EndFrame; Present
// outside any scene.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/DisplayProperties.h"
#include "gpu/GPUValues.h"
#include "gpu/Object.h"

#include <cstdint>

struct GPUCaps {
    bool RenderTargetSupport = false;
    std::int32_t TextureSizeMax = 0;
    bool NpotTextureSupport = false;
    bool VolumeTextureSupport = false;
    std::int32_t MultitextureUnits = 0;
    bool MultitextureAddSupport = false;
    bool MultitextureDot3Support = false;
    bool BlendSubtractSupport = false;
    bool BlendMinMaxSupport = false;
    std::int32_t PixelShaderMinorVersion = 0;
    std::int32_t PixelShaderMajorVersion = 0;
    std::int32_t PixelShader20NumInstruction = 0;
    std::int32_t VertexShaderMinorVersion = 0;
    std::int32_t VertexShaderMajorVersion = 0;
    std::int32_t VertexShaderConstantBoolCount = 0;
    std::int32_t VertexShaderConstantFloatCount = 0;
    std::int32_t VertexShaderConstantIntCount = 0;
    std::int32_t PixelShaderConstantBoolCount = 0;
    std::int32_t PixelShaderConstantFloatCount = 0;
    std::int32_t PixelShaderConstantIntCount = 0;
    bool UyvyTextureSupport = false;
    bool Yuy2TextureSupport = false;
    bool UyvySurfaceSupport = false;
    bool Yuy2SurfaceSupport = false;
};

namespace GPU {

class Light;
class Mapping;
class Mesh;
class ShaderProgram;
class Texture2D;
class TextureImpl;
class TransformationMatrix;

class Renderer : public Object {
public:
    Renderer(const DisplayProperties& display, IntSize backBufferSize, RendererOptions options);
    // Deletes the matrices.
    ~Renderer() override;

    // Once, right after construction (the service calls it): creates the
    // matrices, fills the caps and initialises the device.
    ErrorCode Init();
    void FillCaps();
    GPUCaps GetCaps() const { return m_caps; }

    void BeginFrame();
    void EndFrame();
    // -60 when a scene is open. The scene counts as open even when the
    // device refused to begin it; the device's result is returned.
    ErrorCode BeginSceneOnBackBuffer();
    // target: a render target of this renderer.
    ErrorCode BeginSceneOnTexture(Texture2D* target);
    // Depth test off, alpha blending on with (add, one, zero), lighting off,
    // solid fill, no culling, identity world and projection.
    void ResetRenderStates();
    // Inside an open scene: a second render target of this renderer, of the
    // scene target's size (the back buffer's when the scene is on it), that
    // pixel shaders' COLOR1 output draws into until the scene ends. -60
    // outside a scene; null sets none.
    ErrorCode SetSecondTarget(Texture2D* target);
    // -60 when no scene is open; unbinds the program and the mapping and
    // sets no second target first.
    ErrorCode EndScene();

    // A null object counts as one in error (-81, -82, -80).
    ErrorCode BindMapping(Mapping* mapping);
    ErrorCode UnbindMapping();
    ErrorCode BindProgram(ShaderProgram* program);
    ErrorCode UnbindProgram();
    ErrorCode DrawMesh(Mesh* mesh);
    // A null light is ignored.
    void EnableLight(Light* light);
    void DisableLight(Light* light);

    TransformationMatrix* GetWorldMatrix() const { return m_world; }
    TransformationMatrix* GetProjectionMatrix() const { return m_projection; }

    // -60 inside a scene; -110 when the device is lost or the output window
    // has left the renderer's adapter.
    ErrorCode Present();
    // Returns once the device has drawn all it was asked to so far, for
    // timing a stretch of drawing; what is drawn stays the same.
    virtual void WaitForDrawing() {}
    // For a render loop: a presentation may return before the window shows
    // its picture, which the next frame's drawing then overlaps; the next
    // presentation (or the renderer's end) waits for it. Questions to the
    // window system about where the windows are, a round trip each, are
    // then asked once every kWindowCheckPeriod frames: a window moved to
    // another monitor is seen a few frames late. Off by default.
    void SetPresentationOverlapped(bool overlap);
    bool IsPresentationOverlapped() const { return m_presentationOverlapped; }
    static constexpr std::uint32_t kWindowCheckPeriod = 8;
    void SetViewportRect(IntSize origin, IntSize size);

    const DisplayProperties& GetDisplayProperties() const { return m_display; }
    IntSize GetBackBufferSize() const { return m_backBufferSize; }
    RendererOptions GetOptions() const { return m_options; }
    IntSize GetViewportOrigin() const { return m_viewportOrigin; }
    IntSize GetViewportSize() const { return m_viewportSize; }
    std::uint32_t GetFrameCounter() const { return m_frameCounter; }
    bool IsInsideFrame() const { return m_insideFrame; }
    bool IsInsideScene() const { return m_insideScene; }
    Texture2D* GetSceneTarget() const { return m_sceneTarget; }
    ShaderProgram* GetBoundProgram() const { return m_boundProgram; }
    Mapping* GetBoundMapping() const { return m_boundMapping; }

    // The device half. Render-state operations return the device's result
    // of their last call (0 on success).
    virtual ErrorCode ClearDepth(float depth) = 0;
    virtual ErrorCode ClearColor(const Color& color) = 0;
    // (world * projection) transposed, as shaders take it.
    virtual Matrix4x4 GetShaderWorldProjection() = 0;
    virtual ErrorCode Enable(std::int32_t stateKind, bool on) = 0;
    virtual ErrorCode SetBlending(const Blending& blending) = 0;
    virtual ErrorCode SetFillMode(std::int32_t fillMode) = 0;
    virtual ErrorCode SetCullMode(std::int32_t cullMode) = 0;
    // (-1 / width, 1 / height): half a pixel of that size in clip space.
    virtual Vector2 GetTexelOffset(IntSize targetSize) = 0;
    virtual Vector2 GetBackBufferTexelOffset() = 0;

protected:
    virtual ErrorCode InitDevice() = 0;
    virtual ErrorCode DoBeginSceneOnTexture(Texture2D* target, TextureImpl* implementation) = 0;
    virtual ErrorCode DoBeginSceneOnBackBuffer() = 0;
    virtual ErrorCode DoEndScene() = 0;
    virtual ErrorCode DoSetSecondTarget(TextureImpl* implementation) = 0;
    virtual ErrorCode OnBeginFrame() = 0;
    virtual ErrorCode OnEndFrame() = 0;
    virtual ErrorCode DoBindMapping(Mapping* mapping) = 0;
    virtual ErrorCode DoUnbindMapping() = 0;
    virtual ErrorCode DoBindProgram() = 0;
    virtual ErrorCode DoUnbindProgram() = 0;
    virtual ErrorCode DoPresent() = 0;
    // Where the device has a choice; nothing by default.
    virtual void OnPresentationOverlapped(bool) {}
    virtual ErrorCode SetViewport(IntSize origin, IntSize size) = 0;
    virtual void FillDeviceCaps() = 0;

    GPUCaps m_caps;
    DisplayProperties m_display;
    IntSize m_backBufferSize;
    Texture2D* m_sceneTarget = nullptr;
    bool m_secondTarget = false;
    ShaderProgram* m_boundProgram = nullptr;
    Mapping* m_boundMapping = nullptr;
    bool m_insideFrame = false;
    bool m_presentationOverlapped = false;
    bool m_insideScene = false;
    TransformationMatrix* m_world = nullptr;
    TransformationMatrix* m_projection = nullptr;
    RendererOptions m_options;
    IntSize m_viewportOrigin;
    IntSize m_viewportSize;
    std::uint32_t m_frameCounter = 0;
};

} // namespace GPU
