// The device: one OpenGL context, its back buffer, the render states, the
// transforms, the texture-stage and sampler states, scenes and presentation.
// Created by `Direct3D::CreateDevice`.
//
// Contract: the thread that creates a device owns it. Every entry point
// answers `kErrInvalidCall` on any other thread, except `AddRef`/`Release`
// (see Resource.h for where GL objects are then deleted). States persist
// until they are set again, across scenes and render-target changes;
// setting a render target resets the viewport to the whole target.
//
// Direct3D conventions kept over GL (each in one place, in Device.cpp):
// clip space is Direct3D's (depth 0..1; every vertex program turns y over
// for GL), so target memory holds the top row first, as Direct3D locks it;
// culling follows the on-screen winding; every vertex program adds
// `GetHalfPixelOffset` to its clip position, so pixel centres fall where
// Direct3D 9 puts them, and pixel centres on an edge are filled by the
// top-left rule as in Direct3D 9.
#pragma once

#include "platform/d3d9/ConstantStore.h"
#include "platform/d3d9/EglContext.h"
#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/Resource.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/TransformStore.h"
#include "platform/d3d9/Types.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace d3d9 {

// What a device has done since it was made, for the benchmarks: draws with
// the viewport over the whole render target, clears, copy passes (StretchRect
// and the conversion of YUV textures) and read-backs of render targets.
struct WorkCounts {
    std::uint64_t fullTargetDraws = 0;
    std::uint64_t clears = 0;
    std::uint64_t copies = 0;
    std::uint64_t readBacks = 0;
    // Images written from memory into a texture or a plain surface.
    std::uint64_t uploads = 0;
};

class BaseTexture;
class IndexBuffer;
class PixelShader;
class ShaderObject;
class Surface;
class Texture;
class VertexBuffer;
class VertexShader;
class VolumeTexture;

class Device : public Unknown, public TransformStore, public ConstantStore {
public:
    Result TestCooperativeLevel();
    Result GetDeviceCaps(Caps* caps);

    Result BeginScene();
    Result EndScene();
    // Clears the viewport (or the given rectangles within it) of the render
    // target: colour as packed ARGB, depth to z. Stencil is not supported.
    Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil);
    // Shows the back buffer on the window (scaled to it), or only flushes
    // off screen. The rectangles and the override window are not supported
    // and must be null / 0.
    // The window shows the picture when it returns, unless presentations
    // overlap (below).
    Result Present(const Rect* source, const Rect* destination, NativeWindow overrideWindow, const void* dirtyRegion);
    // With `overlap`, a presentation through shared memory returns once the
    // picture is sent: the X server puts it in the window while the caller
    // draws the next frame, which waits for it only before its own picture
    // is read back. For a render loop; off by default.
    void SetPresentationOverlapped(bool overlap) { m_overlapPresentation = overlap; }
    // Returns once the window shows the last picture presented (at once
    // when none is in flight); a lost device when the X connection failed.
    // Releasing the device waits the same way.
    Result WaitPresented();
    // Returns once GL has drawn every command given so far.
    Result WaitDrawn();

    // One level (levels 0 or 1). Render-target usage: default pool, RGB
    // formats. Dynamic or no usage: default pool, any format the capability
    // profile accepts as a texture. System-memory pool: RGB formats, no
    // usage. Sides above the maximum, not powers of two on a profile that
    // needs them, or refused by the test controls answer an error.
    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         Format format, Pool pool, Texture** texture);
    // A volume texture of one level in the managed pool, no usage, in an
    // RGB, A8 or A8L8 format (Volume.cpp). Sides above the maximum volume
    // extent, or a format refused by the test controls, answer an error.
    Result CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                               std::uint32_t usage, Format format, Pool pool, VolumeTexture** volume);
    // An off-screen plain surface: RGB, or UYVY / YUY2 when the profile
    // accepts them as surfaces; default or system-memory pool.
    Result CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                       Surface** surface);
    // A render-target surface of an RGB format without multisampling.
    Result CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format, std::uint32_t multiSample,
                              bool lockable, Surface** surface);
    // Copies a rectangle (null: the whole surface) of a default-pool surface
    // onto a rectangle of a render-target surface or render-target texture
    // level, scaled by nearest texel (filters None and Point). A UYVY or
    // YUY2 source is converted to RGB with the BT.601 integer matrix (the
    // CPU blitter's); its rectangle must start on an even column. Render
    // states, the target and the viewport are unchanged afterwards.
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                       TextureFilter filter);
    // Copies a render target into a system-memory surface of the same size
    // and format, without waiting for the card (a layer extra: the level of
    // any default-pool texture may be read so too, not only a render
    // target, so that a picture of the right size needs no copy first): the copy sees the target as
    // it is now, and the destination's next lock waits until it has landed.
    // The card is told to start on its work at once; the bytes are packed
    // once that drawing is done (found at the next scene), at the latest
    // before the target is drawn, cleared or written again or the
    // destination is locked, so that a rasteriser that packs on the CPU
    // (llvmpipe does) never waits for drawing in the pack. A second copy
    // into the same destination replaces one not yet packed.
    Result GetRenderTargetData(Surface* renderTarget, Surface* destination);
    Result GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** surface);
    // Targets 0 and 1. Target 1 (null unsets it) receives a pixel shader's
    // COLOR1 output and must have target 0's size; setting a target 0 of
    // another size unsets it. Only target 0 resets the viewport.
    Result SetRenderTarget(std::uint32_t index, Surface* surface);
    // Target 1 may be null.
    Result GetRenderTarget(std::uint32_t index, Surface** surface);
    Result SetViewport(const Viewport& viewport);
    Result GetViewport(Viewport* viewport);

    Result SetRenderState(RenderState state, std::uint32_t value);
    Result GetRenderState(RenderState state, std::uint32_t* value);
    Result SetTransform(TransformState state, const Matrix& matrix) override;
    Result GetTransform(TransformState state, Matrix* matrix) override;
    // The device keeps the texture (not a reference of the caller's) while
    // it is set.
    Result SetTexture(std::uint32_t stage, BaseTexture* texture);
    Result SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value);
    Result GetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t* value);
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value);
    Result GetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t* value);

    // Shaders (DeviceDraw.cpp). Code comes from `CompileShader` for the
    // matching stage; other bytes give kErrInvalidCall. A null shader
    // leaves that half to the fixed-function stage. Constants persist in
    // the device's registers (256 vertex, 224 pixel) across shader changes.
    // Code that GL does not link gives kErrInvalidCall with the linker's
    // text in `log` when given.
    Result CreateVertexShader(const void* code, VertexShader** shader, std::string* log = nullptr);
    Result CreatePixelShader(const void* code, PixelShader** shader, std::string* log = nullptr);
    Result SetVertexShader(VertexShader* shader);
    Result SetPixelShader(PixelShader* shader);
    Result SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count);
    Result SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count);
    Result SetShaderConstantF(ShaderStage stage, std::uint32_t start, const float* data, std::uint32_t count) override;

    // Vertices from memory, in the flexible vertex format set last; inside
    // a scene only.
    Result SetFVF(std::uint32_t fvf);
    Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                           std::uint32_t stride);

    // Vertex and index buffers (DeviceDraw.cpp): default pool only; the
    // usage is kept (dynamic, write-only) and changes nothing here. Index
    // formats Index16 and Index32.
    Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                              VertexBuffer** buffer, void* sharedHandle);
    Result CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             IndexBuffer** buffer, void* sharedHandle);
    // Streams 0 to 15 may be set or cleared; draws read stream 0 only.
    Result SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride);
    Result SetIndices(IndexBuffer* buffer);
    // Inside a scene, in the format set last, from stream 0 (and the
    // indices). A draw that would read past a buffer is refused.
    Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount);
    Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t minVertexIndex,
                                std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t primitiveCount);

    // Lights of the fixed-function pipeline (DeviceFixedFunction.cpp). Any
    // index; enabling one never set gives it Direct3D's default light
    // (white, directional along +z). At most kMaxActiveLights are enabled.
    Result SetLight(std::uint32_t index, const Light& light);
    Result GetLight(std::uint32_t index, Light* light);
    Result LightEnable(std::uint32_t index, bool enable);
    Result GetLightEnable(std::uint32_t index, bool* enable);

    // Layer extras, for the shader and fixed-function code of this layer.
    // The clip-space shift that puts GL pixel centres where Direct3D 9 has
    // them for the current viewport: (1 / width, -1 / height), times w, in
    // Direct3D's clip space.
    void GetHalfPixelOffset(float* x, float* y) const;
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }
    // Makes the device's context current on the owning thread; false elsewhere.
    bool Enter();
    // Presents made so far.
    int GetPresentCount() const { return m_presentCount; }
    // On the owning thread.
    WorkCounts GetWorkCounts() const { return m_work; }
    // Waits for a GLsync to signal; false when GL fails it.
    static bool WaitForFence(void* fence);

private:
    friend class Direct3D;
    friend class Resource;
    friend class Surface;
    friend class Texture;
    class CopyPass;
    friend struct ThreadDevices;

    Device() = default;
    ~Device() override;
    Result Initialise(NativeWindow window, std::uint32_t behaviour, const PresentParameters& parameters,
                      const test::Controls& controls);
    void ApplyRenderState(RenderState state);
    void ApplyViewport();
    // Colour writes for a target of that format (draw buffer `index`, or all).
    static void ApplyColorMask(Format target, int index = -1);
    // Binds the framebuffer of the targets set, with their colour writes.
    void BindTargets();
    bool AllowsTexture(std::uint32_t width, std::uint32_t height, Format format) const;
    // Reads the back buffer (scaled to the window's size when it differs)
    // into the presenter's memory and shows it; false when that failed.
    bool PresentThroughSharedMemory(ShmPresenter& presenter, int width, int height);
    // Draws `source` (its rectangle) into a destination texture's rectangle
    // through the copy programs, restoring the device's GL state after.
    Result CopyPassDraw(Surface* source, const Rect& sourceRect, unsigned destinationFramebuffer,
                        unsigned destinationTexture, Format destinationFormat, const Rect& destinationRect);
    // Converts a YUV texture level's bytes into the texture stages sample.
    Result ConvertYuv(Surface* level, unsigned sampledTexture);
    void DestroyCopyPass();
    // Read-backs started by GetRenderTargetData and not packed yet
    // (DeviceCopy.cpp): those from a target about to change, the one into a
    // destination about to be read, those whose drawing is done, or all.
    void PackReadsFrom(Surface* source);
    void PackReadInto(Surface* destination);
    void PackFinishedReads();
    void PackRead(std::size_t index);
    void DropRead(std::size_t index);
    void DropPendingReads();

    void OnFinalRelease() override;
    // Deletes a released resource now, or queues it for the owning thread.
    void RetireResource(Resource* resource);
    // Deletes the queued resources; on the owning thread, context current.
    void DrainRetired();
    // Called by the owning thread as it ends.
    void OnOwnerThreadEnded();
    // Deletes the GL objects of the device and the context.
    void DestroyAll();
    void DestroyDrawState();
    Result CreateShader(ShaderObject* shader, const void* code, std::string* log);
    // Hands out a new vertex or index buffer with storage of `length` bytes;
    // one without memory or storage is released and null handed out.
    template <typename Buffer>
    Result StoreNewBuffer(Buffer* made, std::uint32_t length, Buffer** buffer);
    Result BindShader(ShaderObject** slot, ShaderObject* shader);
    // Puts the programs, constants, textures and samplers of a draw in place.
    bool PrepareDraw();
    // The cached fixed-function programs for the current states.
    unsigned FixedVertexProgram(const std::uint8_t* outputs);
    unsigned FixedPixelProgram(const std::uint8_t* inputs);
    void UploadFixedUniforms(unsigned vertexProgram);
    void ApplyVertexFormat(unsigned buffer, std::uint32_t offset, std::uint32_t stride);
    // The checks and preparation every draw shares.
    bool BeginDraw(PrimitiveType type, std::uint32_t primitiveCount, std::uint32_t* vertexCount);

    struct LightSlot {
        Light light;
        bool enabled = false;
    };
    struct Stream {
        VertexBuffer* buffer = nullptr;  // a binding is held
        std::uint32_t offset = 0, stride = 0;
    };

    EglContext m_context;
    std::thread::id m_owner;
    test::Controls m_controls;
    Caps m_caps;
    PresentParameters m_parameters;

    Surface* m_backBuffer = nullptr;
    // The back buffer scaled to the window's size, when they differ and the
    // window is shown through shared memory.
    Surface* m_windowSized = nullptr;
    Surface* m_renderTarget = nullptr;
    Surface* m_secondTarget = nullptr;
    unsigned m_pairFramebuffer = 0;  // both targets' images, while a second is set
    BaseTexture* m_textures[kMaxSamplers] = {};
    Viewport m_viewport;
    std::uint32_t m_renderStates[static_cast<int>(RenderState::Count)] = {};
    Matrix m_transforms[static_cast<int>(TransformState::Count)] = {};
    std::uint32_t m_stageStates[kMaxTextureStages][static_cast<int>(TextureStageState::Count)] = {};
    std::uint32_t m_samplerStates[kMaxSamplers][static_cast<int>(SamplerState::Count)] = {};
    ShaderObject* m_shaders[2] = {};  // vertex, pixel; bound
    float m_constants[2][256][4] = {};
    bool m_constantsDirty[2] = {true, true};
    std::uint32_t m_fvf = 0;
    std::uint32_t m_formatFvf = 0;
    bool m_formatValid = false;
    Stream m_streams[16];
    IndexBuffer* m_indices = nullptr;  // a binding is held
    std::map<std::uint32_t, LightSlot> m_lights;
    unsigned m_pipeline = 0, m_vertexArray = 0, m_vertexBuffer = 0, m_constantBuffers[2] = {};
    unsigned m_samplers[kMaxSamplers] = {};
    // The values last given to each GL sampler; 0 (no address mode) forces a set.
    std::uint32_t m_appliedSamplerStates[kMaxSamplers][static_cast<int>(SamplerState::Count)] = {};
    std::size_t m_vertexBufferSize = 0;
    // Fixed-function programs (vertex, pixel) by the key of their states.
    std::map<FixedKey, unsigned> m_fixedPrograms[2];
    bool m_inScene = false;
    bool m_lost = false;
    bool m_overlapPresentation = false;
    int m_presentCount = 0;
    int m_readBackCount = 0;
    WorkCounts m_work;
    CopyPass* m_copyPass = nullptr;  // made on the first copy
    struct PendingRead {
        Surface* source;       // a binding is held
        Surface* destination;  // a binding is held
        void* fence;           // GLsync: the source's drawing is done
    };
    std::vector<PendingRead> m_pendingReads;

    // Guards what another thread may touch: the retired queue and the
    // owner-ended and destroy-pending flags. Taken alone; no other lock is
    // held with it.
    std::mutex m_retireLock;
    std::vector<Resource*> m_retired;
    std::vector<Resource*> m_draining;
    bool m_ownerEnded = false;
    bool m_destroyPending = false;
};

} // namespace d3d9
