/*
 * Forwards each renderer request to the device-specific virtual operations after checking calling
 * order, error flags and ownership. Opening a scene sets the shared scene fields and puts the
 * render states back to defaults. Bind calls then record the current mapping and program, and
 * EndScene undoes those bindings before the device closes the scene. Init has to succeed in
 * creating both matrices before the first scene, because opening a scene resets them. Mappings,
 * programs and targets are held as plain pointers that are not deleted here, so they must outlive
 * their use in the scene.
 */
#include "gpu/Renderer.h"

#include "core/Trace.h"
#include "gpu/drawing/Light.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/shaders/ShaderProgram.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace GPU {

Renderer::Renderer(const DisplayProperties& display, IntSize backBufferSize, RendererOptions options)
    : Object(L"Renderer"), m_display(display), m_backBufferSize(backBufferSize), m_options(options)
{
}

Renderer::~Renderer()
{
    // Both are null when Init was never called, which delete accepts.
    delete m_world;
    delete m_projection;
}

// Kept out of the constructor because FillDeviceCaps and InitDevice are pure virtual there and
// reach the derived class only once the object is fully built. The caps are filled before
// InitDevice runs, so it can rely on them.
ErrorCode Renderer::Init()
{
    TraceDebug(L"allocating renderer");
    m_world = CreateTransformationMatrix(this, kMatrixWorld);
    m_projection = CreateTransformationMatrix(this, kMatrixProjection);
    TraceDebug(L"filling caps");
    FillCaps();
    TraceDebug(L"going to init specific");
    return InitDevice();
}

// Takes the device's own figures first, then overwrites constant counts by shader version. Pixel
// shaders 2.0 get 32 floats and no integers or booleans, while 2.1 or 3.0 fall through to 224, 16
// and 16. The exact 2.0 test must stay ahead of the general one, which would also match it. A
// major version of 0 leaves the device's figures alone.
void Renderer::FillCaps()
{
    FillDeviceCaps();
    GPUCaps& c = m_caps;
    if (c.PixelShaderMajorVersion == 1) {
        c.PixelShaderConstantFloatCount = 8;
        c.PixelShaderConstantIntCount = 0;
        c.PixelShaderConstantBoolCount = 0;
    } else if (c.PixelShaderMajorVersion == 2 && c.PixelShaderMinorVersion == 0) {
        c.PixelShaderConstantFloatCount = 32;
        c.PixelShaderConstantIntCount = 0;
        c.PixelShaderConstantBoolCount = 0;
    } else if (c.PixelShaderMajorVersion >= 2) {
        c.PixelShaderConstantFloatCount = 224;
        c.PixelShaderConstantIntCount = 16;
        c.PixelShaderConstantBoolCount = 16;
    }
    // The float count of vertex shaders stays the device's maximum; vertex
    // shaders 1.x keep no integer or boolean constants.
    if (c.VertexShaderMajorVersion == 2 && c.VertexShaderMinorVersion == 0) {
        c.VertexShaderConstantIntCount = 0;
        c.VertexShaderConstantBoolCount = 0;
    } else if (c.VertexShaderMajorVersion >= 2) {
        c.VertexShaderConstantIntCount = 16;
        c.VertexShaderConstantBoolCount = 16;
    }
}

void Renderer::BeginFrame()
{
    OnBeginFrame();
    m_insideFrame = true;
}

void Renderer::EndFrame()
{
    OnEndFrame();
    // Raised after OnEndFrame, so that hook still sees the number of the frame it is ending: 0 for
    // the first.
    ++m_frameCounter;
    m_insideFrame = false;
}

ErrorCode Renderer::BeginSceneOnBackBuffer()
{
    if (m_insideScene || m_sceneTarget)
        return kErrSceneState;
    const ErrorCode result = DoBeginSceneOnBackBuffer();
    m_sceneTarget = nullptr;
    // Set whatever the device answered, so a caller must call EndScene even after a failed begin;
    // otherwise the next begin returns kErrSceneState.
    m_insideScene = true;
    ResetRenderStates();
    return result;
}

ErrorCode Renderer::BeginSceneOnTexture(Texture2D* target)
{
    if (m_insideScene || m_sceneTarget)
        return kErrSceneState;
    // A null target is passed on as a null implementation, leaving the device half to answer for
    // it.
    const ErrorCode result = DoBeginSceneOnTexture(target, target ? target->implementation : nullptr);
    m_sceneTarget = target;
    m_insideScene = true;
    ResetRenderStates();
    return result;
}

void Renderer::ResetRenderStates()
{
    Enable(kStateDepthTest, false);
    Enable(kStateAlphaBlending, true);
    Enable(kStateLighting, false);
    // With one and zero as factors the source replaces what is there, although blending is
    // enabled: 0.25 drawn over 0.75 gives 0.25. Drawing that should mix must set its own blending
    // after the scene begins.
    SetBlending(Blending(kBlendAdd, kFactorOne, kFactorZero));
    SetFillMode(kFillSolid);
    SetCullMode(kCullNone);
    m_world->LoadIdentity();
    m_projection->LoadIdentity();
}

ErrorCode Renderer::SetSecondTarget(Texture2D* target)
{
    if (!m_insideScene)
        return kErrSceneState;
    if (target && !target->implementation)
        return kErrCreation;
    const ErrorCode result = DoSetSecondTarget(target ? target->implementation : nullptr);
    // True only while a target was really accepted; EndScene reads it to decide whether there is
    // one to detach.
    m_secondTarget = target && result == kSuccess;
    return result;
}

// Results of the unbinding steps are dropped and only that of DoEndScene is returned. The scene
// counts as closed even if that call fails, so another can be begun.
ErrorCode Renderer::EndScene()
{
    if (!m_insideScene)
        return kErrSceneState;
    if (m_boundProgram && DoUnbindProgram() == kSuccess) {
        m_boundProgram->Unbind();
        m_boundProgram = nullptr;
    }
    if (m_boundMapping) {
        DoUnbindMapping();
        m_boundMapping = nullptr;
    }
    if (m_secondTarget)
        DoSetSecondTarget(nullptr);
    m_secondTarget = false;
    const ErrorCode result = DoEndScene();
    m_sceneTarget = nullptr;
    m_insideScene = false;
    return result;
}

ErrorCode Renderer::BindMapping(Mapping* mapping)
{
    if (!mapping || mapping->errorFlag)
        return kErrMapping;
    if (mapping->renderer != this)
        return kErrOtherRenderer;
    if (m_boundMapping) {
        const ErrorCode unbound = DoUnbindMapping();
        m_boundMapping = nullptr;
        if (unbound != kSuccess)
            return kErrDeviceCall;
    }
    // Recorded before the device binds it, so stages set by a bind that failed halfway are still
    // cleared by the next UnbindMapping, BindMapping or EndScene.
    m_boundMapping = mapping;
    return DoBindMapping(mapping);
}

// Having nothing bound is a success here, unlike in UnbindProgram. The mapping is forgotten even
// when the device call fails.
ErrorCode Renderer::UnbindMapping()
{
    if (!m_boundMapping)
        return kSuccess;
    const ErrorCode result = DoUnbindMapping();
    m_boundMapping = nullptr;
    return result;
}

ErrorCode Renderer::BindProgram(ShaderProgram* program)
{
    if (!program || program->errorFlag)
        return kErrProgram;
    if (program->renderer != this)
        return kErrOtherRenderer;
    if (m_boundProgram) {
        // The old program must go before the new one binds: its Unbind clears the device's shaders
        // and would wipe those just set.
        const ErrorCode unbound = m_boundProgram->Unbind();
        if (unbound != kSuccess)
            return unbound;
    }
    const ErrorCode bound = program->Bind();
    if (bound != kSuccess)
        return bound;
    const ErrorCode result = DoBindProgram();
    if (result == kSuccess)
        m_boundProgram = program;
    return result;
}

ErrorCode Renderer::UnbindProgram()
{
    if (!m_boundProgram)
        return kErrNoProgram;
    const ErrorCode device = DoUnbindProgram();
    // An early return keeps the program recorded as bound, so the caller can try again.
    if (device != kSuccess)
        return device;
    const ErrorCode result = m_boundProgram->Unbind();
    m_boundProgram = nullptr;
    return result;
}

// The mesh issues its own device calls; this only refuses one that is in error or belongs to
// another renderer. The caller must have a scene open.
ErrorCode Renderer::DrawMesh(Mesh* mesh)
{
    if (!mesh || mesh->errorFlag)
        return kErrMesh;
    if (mesh->renderer != this)
        return kErrOtherRenderer;
    return mesh->Draw();
}

void Renderer::EnableLight(Light* light)
{
    if (light)
        light->On();
}

void Renderer::DisableLight(Light* light)
{
    if (light)
        light->Off();
}

ErrorCode Renderer::Present()
{
    if (m_insideScene)
        return kErrSceneState;
    return DoPresent();
}

void Renderer::SetPresentationOverlapped(bool overlap)
{
    // Stored before the hook runs, so the device half sees the new value from either source.
    m_presentationOverlapped = overlap;
    OnPresentationOverlapped(overlap);
}

void Renderer::SetViewportRect(IntSize origin, IntSize size)
{
    // The getters report the requested rectangle, whatever the device answers to SetViewport.
    m_viewportOrigin = origin;
    m_viewportSize = size;
    SetViewport(origin, size);
}

} // namespace GPU
