/*
 * Runs the renderer on a Direct3D 9 device: it creates the device, reads its capabilities,
 * translates render states, directs scenes to the back buffer or a texture, and presents. The
 * constructor either leaves a usable m_device or puts the renderer in error; most methods use the
 * device directly and so need the first outcome. FillDeviceCaps has to come before InitDevice,
 * which takes its number of stages from m_caps. Binding a mapping depends on shared state, namely
 * the scene's target and the bound program.
 */
#include "gpu/d3d/RendererD3D.h"

#include "core/Trace.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/textures/Texture.h"
#include "gpu/d3d/TransformationMatrixD3D.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Direct3D.h"
#include "platform/d3d9/Surface.h"

#include <algorithm>

namespace GPU {
namespace {

std::uint32_t Value(auto e)
{
    return static_cast<std::uint32_t>(e);
}

std::uint32_t BlendOperationValue(std::int32_t op)
{
    switch (op) {
    case kBlendAdd: return Value(d3d9::BlendOp::Add);
    case kBlendSubtract: return Value(d3d9::BlendOp::Subtract);
    case kBlendReverseSubtract: return Value(d3d9::BlendOp::RevSubtract);
    case kBlendMinimum: return Value(d3d9::BlendOp::Min);
    case kBlendMaximum: return Value(d3d9::BlendOp::Max);
    }
    // Zero is not a Direct3D 9 blend operation, whose values start at 1; an unknown code therefore
    // goes to the device as an invalid value and not as some other operation.
    return 0;
}

// Codes 2 and 3 name the other side's colour: the destination's for a
// source factor, the source's for a destination factor.
std::uint32_t BlendFactorValue(std::int32_t factor, bool source)
{
    switch (factor) {
    case kFactorZero: return Value(d3d9::Blend::Zero);
    case kFactorOne: return Value(d3d9::Blend::One);
    // With this code on both sides and kBlendAdd, a source of 0.5 over a destination of 0.4 gives
    // 0.5 * 0.4 + 0.4 * 0.5 = 0.4, twice the product.
    case kFactorOtherColor: return Value(source ? d3d9::Blend::DestColor : d3d9::Blend::SrcColor);
    case kFactorInverseOtherColor: return Value(source ? d3d9::Blend::InvDestColor : d3d9::Blend::InvSrcColor);
    case kFactorSourceAlpha: return Value(d3d9::Blend::SrcAlpha);
    case kFactorInverseSourceAlpha: return Value(d3d9::Blend::InvSrcAlpha);
    case kFactorDestinationAlpha: return Value(d3d9::Blend::DestAlpha);
    case kFactorInverseDestinationAlpha: return Value(d3d9::Blend::InvDestAlpha);
    }
    return 0;
}

} // namespace

RendererD3D::RendererD3D(const DisplayProperties& display, IntSize backBufferSize, RendererOptions options,
                         d3d9::Direct3D* direct3D)
    : Renderer(display, backBufferSize, options), m_direct3D(direct3D)
{
    d3d9::PresentParameters& p = m_presentParameters;
    // A negative size becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    p.backBufferWidth = static_cast<std::uint32_t>(backBufferSize.width > 0 ? backBufferSize.width : 0);
    p.backBufferHeight = static_cast<std::uint32_t>(backBufferSize.height > 0 ? backBufferSize.height : 0);
    p.backBufferFormat = m_backBufferFormat;
    p.backBufferCount = 0;
    p.multiSampleType = 0;
    p.swapEffect = d3d9::SwapEffect::Discard;
    p.deviceWindow = 0;
    p.windowed = display.exclusive == 0;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = d3d9::Format::D16;
    // Lets the back buffer be locked, which Direct3D 9 refuses unless it is asked for at creation.
    p.flags = d3d9::kPresentFlagLockableBackBuffer;
    p.fullScreenRefreshRate = 0;
    p.presentationInterval = d3d9::kPresentIntervalOne;

    TraceLog(L"Creating Direct3D device on adapter %d (EX:%ls).", display.adapter,
             display.exclusive ? L"Yes" : L"No");
    // Stands as the reported error when there is no Direct3D object and no creation is tried.
    d3d9::Result result = d3d9::kErrNotAvailable;
    if (m_direct3D) {
        // Both attempts share these flags: one makes the device usable from several threads, the
        // other keeps Direct3D from lowering the calling thread's floating-point precision.
        const std::uint32_t common = d3d9::kCreateMultithreaded | d3d9::kCreateFpuPreserve;
        result = m_direct3D->CreateDevice(display.adapter, d3d9::DeviceType::Hardware, display.window,
                                          d3d9::kCreateHardwareVertexProcessing | common, &p, &m_device);
        if (result != d3d9::kOk) {
            TraceLog(L"Could not create Direct3D device with D3DCREATE_HARDWARE_VERTEXPROCESSING, error 0x%08X.",
                     result);
            // The second attempt changes only where vertices are processed. It still asks for a
            // hardware device, so rasterising does not move to the processor.
            result = m_direct3D->CreateDevice(display.adapter, d3d9::DeviceType::Hardware, display.window,
                                              d3d9::kCreateSoftwareVertexProcessing | common, &p, &m_device);
        }
    }
    if (m_device) {
        // Set here because GetBackBufferTexelOffset divides by the viewport's size, and only once
        // the device exists.
        SetViewportRect(IntSize(0, 0), backBufferSize);
        return;
    }
    TraceLog(L"ERROR: Could not create Direct3D device, error 0x%08X.", result);
    SetError(kErrCreation);
}

RendererD3D::~RendererD3D()
{
    TraceDebug(L"Releasing device");
    // Exclusive full screen changes no display mode here, so there is
    // nothing to wait for after the release.
    if (m_device)
        m_device->Release();
    m_device = nullptr;
}

// Asks whether textures of the format can be made beside an X8R8G8B8 display. Needs the Direct3D
// object, but not the device.
bool RendererD3D::Accepts(d3d9::Format format)
{
    return m_direct3D->CheckDeviceFormat(0, d3d9::DeviceType::Hardware, d3d9::Format::X8R8G8B8, 0,
                                         d3d9::ResourceType::Texture, format) == d3d9::kOk;
}

// Chooses the device format for a kind of texture. The result can differ from the kind asked for,
// so callers have to go by *format. An unknown kind leaves *format untouched, while a known kind
// writes it even when the device then refuses it.
ErrorCode RendererD3D::GetTextureFormat(std::int32_t formatKind, d3d9::Format* format)
{
    d3d9::Format chosen = d3d9::Format::Unknown;
    switch (formatKind) {
    // The substitute keeps an alpha channel of 8 bits but takes two bytes per pixel in place of
    // one, so the row layout changes with it.
    case kFormatAlpha8: chosen = Accepts(d3d9::Format::A8) ? d3d9::Format::A8 : d3d9::Format::A8L8; break;
    case kFormatRGB32: chosen = d3d9::Format::X8R8G8B8; break;
    case kFormatARGB32: chosen = d3d9::Format::A8R8G8B8; break;
    // Both packed YUV kinds fall back to 32-bit RGB, doubling the bytes per pixel from 2 to 4.
    case kFormatUYVY: chosen = Accepts(d3d9::Format::UYVY) ? d3d9::Format::UYVY : d3d9::Format::X8R8G8B8; break;
    case kFormatYUY2: chosen = Accepts(d3d9::Format::YUY2) ? d3d9::Format::YUY2 : d3d9::Format::X8R8G8B8; break;
    default: return kErrFormat;
    }
    *format = chosen;
    return Accepts(chosen) ? kSuccess : kErrFormat;
}

void RendererD3D::FillDeviceCaps()
{
    TraceLog(L"getting D3D caps");
    d3d9::Caps caps;
    m_device->GetDeviceCaps(&caps);
    TraceLog(L"filling GPUCaps");
    GPUCaps& c = m_caps;
    c.RenderTargetSupport = caps.numSimultaneousRTs >= 1;
    c.TextureSizeMax = static_cast<std::int32_t>(caps.maxTextureWidth);
    // The conditional bit counts as support even when the power-of-two bit is set. In Direct3D 9
    // that pair allows other sizes under limits, such as clamped addressing and no mipmaps.
    c.NpotTextureSupport =
        (caps.textureCaps & d3d9::kTextureCapsNonPow2Conditional) || !(caps.textureCaps & d3d9::kTextureCapsPow2);
    c.VolumeTextureSupport = (caps.textureCaps & d3d9::kTextureCapsVolumeMap) != 0;
    c.MultitextureUnits = static_cast<std::int32_t>(caps.maxSimultaneousTextures);
    c.MultitextureAddSupport = (caps.textureOpCaps & d3d9::kTexOpCapsAdd) != 0;
    c.MultitextureDot3Support = (caps.textureOpCaps & d3d9::kTexOpCapsDotProduct3) != 0;
    c.BlendSubtractSupport = (caps.primitiveMiscCaps & d3d9::kPrimMiscCapsBlendOp) != 0;
    // Direct3D 9 has one capability bit for all blend operations, so minimum and maximum follow
    // subtraction.
    c.BlendMinMaxSupport = c.BlendSubtractSupport;
    // The low byte of a shader version is the minor number and the next byte the major one:
    // 0xFFFF0300 gives 0 and 3. The mask on the major number drops the upper 16 bits, which tell
    // pixel from vertex shaders.
    c.PixelShaderMinorVersion = static_cast<std::int32_t>(caps.pixelShaderVersion & 0xFF);
    c.PixelShaderMajorVersion = static_cast<std::int32_t>((caps.pixelShaderVersion >> 8) & 0xFF);
    c.PixelShader20NumInstruction = caps.ps20NumInstructionSlots;
    c.VertexShaderMinorVersion = static_cast<std::int32_t>(caps.vertexShaderVersion & 0xFF);
    c.VertexShaderMajorVersion = static_cast<std::int32_t>((caps.vertexShaderVersion >> 8) & 0xFF);
    c.VertexShaderConstantFloatCount = static_cast<std::int32_t>(caps.maxVertexShaderConst);
    // The device's capabilities give a count for the vertex shader's float constants only; the
    // other constant counts are reported as 0.
    c.VertexShaderConstantBoolCount = c.VertexShaderConstantIntCount = 0;
    c.PixelShaderConstantBoolCount = c.PixelShaderConstantFloatCount = c.PixelShaderConstantIntCount = 0;
    // Always asked of adapter 0, whichever adapter the device is on.
    const auto check = [this](d3d9::ResourceType type, d3d9::Format format) {
        return m_direct3D->CheckDeviceFormat(0, d3d9::DeviceType::Hardware, d3d9::Format::X8R8G8B8, 0, type,
                                             format) == d3d9::kOk;
    };
    // Textures and surfaces are asked about separately, since a device may take a YUV format for
    // copying from a surface and still not sample it as a texture.
    c.UyvyTextureSupport = check(d3d9::ResourceType::Texture, d3d9::Format::UYVY);
    c.Yuy2TextureSupport = check(d3d9::ResourceType::Texture, d3d9::Format::YUY2);
    c.UyvySurfaceSupport = check(d3d9::ResourceType::Surface, d3d9::Format::UYVY);
    c.Yuy2SurfaceSupport = check(d3d9::ResourceType::Surface, d3d9::Format::YUY2);
}

ErrorCode RendererD3D::InitDevice()
{
    TraceDebug(L"got init specific with deviceD3D_=0x%08X", static_cast<const void*>(m_device));
    TraceLog(L"setting render states");
    // Fixed-function lighting is on by default in Direct3D 9 and would replace the vertex colours
    // with lit ones, black where no light is set.
    m_device->SetRenderState(d3d9::RenderState::Lighting, 0);
    m_device->SetRenderState(d3d9::RenderState::SpecularEnable, 0);
    m_device->SetRenderState(d3d9::RenderState::ShadeMode, Value(d3d9::Shade::Gouraud));
    TraceLog(L"configuring z buffer");
    // Equal depths pass, so geometry drawn again at the same depth is not rejected.
    d3d9::Result last = m_device->SetRenderState(d3d9::RenderState::ZFunc, Value(d3d9::Compare::LessEqual));
    TraceLog(L"turning multi textures off");
    // The bound comes from FillDeviceCaps; while m_caps still holds 0 units, no stage is cleared.
    for (std::int32_t stage = 0; stage < m_caps.MultitextureUnits; ++stage)
        last = m_device->SetTexture(static_cast<std::uint32_t>(stage), nullptr);
    if (last != d3d9::kOk)
        return kErrDeviceCall;
    TraceLog(L"init done");
    return kSuccess;
}

// Hands back the device's own result, as the other state setters do, where the scene methods
// reduce a failure to kErrDeviceCall. An unknown kind changes no state and gives the invalid-call
// error.
ErrorCode RendererD3D::Enable(std::int32_t stateKind, bool on)
{
    const std::uint32_t value = on ? 1 : 0;
    switch (stateKind) {
    case kStateAlphaBlending: return m_device->SetRenderState(d3d9::RenderState::AlphaBlendEnable, value);
    case kStateDepthTest: return m_device->SetRenderState(d3d9::RenderState::ZEnable, value);
    case kStateLighting: return m_device->SetRenderState(d3d9::RenderState::Lighting, value);
    }
    return d3d9::kErrInvalidCall;
}

ErrorCode RendererD3D::SetBlending(const Blending& blending)
{
    m_device->SetRenderState(d3d9::RenderState::BlendOp, BlendOperationValue(blending.operation));
    // The flag tells which side the factor is for, as the same code means a different colour on
    // each.
    m_device->SetRenderState(d3d9::RenderState::SrcBlend, BlendFactorValue(blending.sourceFactor, true));
    return m_device->SetRenderState(d3d9::RenderState::DestBlend, BlendFactorValue(blending.destinationFactor, false));
}

ErrorCode RendererD3D::SetFillMode(std::int32_t fillMode)
{
    switch (fillMode) {
    case kFillSolid: return m_device->SetRenderState(d3d9::RenderState::FillMode, Value(d3d9::Fill::Solid));
    case kFillWireframe: return m_device->SetRenderState(d3d9::RenderState::FillMode, Value(d3d9::Fill::Wireframe));
    case kFillPoints: return m_device->SetRenderState(d3d9::RenderState::FillMode, Value(d3d9::Fill::Point));
    }
    return d3d9::kErrInvalidCall;
}

ErrorCode RendererD3D::SetCullMode(std::int32_t cullMode)
{
    switch (cullMode) {
    // The mode names the faces that are dropped: kCullClockwise removes triangles wound clockwise
    // on the screen and keeps the others.
    case kCullClockwise: return m_device->SetRenderState(d3d9::RenderState::CullMode, Value(d3d9::Cull::Clockwise));
    case kCullCounterClockwise:
        return m_device->SetRenderState(d3d9::RenderState::CullMode, Value(d3d9::Cull::CounterClockwise));
    case kCullNone: return m_device->SetRenderState(d3d9::RenderState::CullMode, Value(d3d9::Cull::None));
    }
    return d3d9::kErrInvalidCall;
}

ErrorCode RendererD3D::ClearDepth(float depth)
{
    // Only the depth flag is given, so the colour argument has no effect. With no rectangles
    // listed, Direct3D 9 clears the whole viewport and not what lies outside it.
    return m_device->Clear(0, nullptr, d3d9::kClearZBuffer, 0xFF000000u, depth, 0);
}

ErrorCode RendererD3D::ClearColor(const Color& color)
{
    // The depth argument of 1.0 is unused without the depth flag; the depth buffer keeps its
    // content.
    return m_device->Clear(0, nullptr, d3d9::kClearTarget, PackColor(color), 1.0f, 0);
}

// Multiplies the device's current world and projection transforms for use in a shader. Direct3D 9
// works with row vectors, so world stands first and is applied first; the transposition turns the
// product into the form for column vectors. The view transform is not read.
Matrix4x4 RendererD3D::GetShaderWorldProjection()
{
    // Both start as the identity so that a query that writes nothing leaves a neutral factor and
    // not undefined numbers.
    d3d9::Matrix world = d3d9::MatrixIdentity(), projection = d3d9::MatrixIdentity();
    m_device->GetTransform(d3d9::TransformState::World, &world);
    m_device->GetTransform(d3d9::TransformState::Projection, &projection);
    return FromDeviceMatrix(d3d9::MatrixTranspose(d3d9::MatrixMultiply(world, projection)));
}

Vector2 RendererD3D::GetTexelOffset(IntSize targetSize)
{
    // Half a pixel in clip space, which is 2 units wide, so a pixel measures 2 / width and half of
    // it 1 / width. For 800 x 600 the result is (-0.00125, 0.00167), a shift left and up that
    // lines texel centres up with Direct3D 9's pixel centres. Both sizes must be other than 0.
    return Vector2(-1.0f / static_cast<float>(targetSize.width), 1.0f / static_cast<float>(targetSize.height));
}

Vector2 RendererD3D::GetBackBufferTexelOffset()
{
    // Goes by the viewport's size, so the offset is right for a viewport smaller than the back
    // buffer.
    return GetTexelOffset(m_viewportSize);
}

ErrorCode RendererD3D::SetViewport(IntSize origin, IntSize size)
{
    d3d9::Viewport viewport;
    // The origin travels in an IntSize, its width being x and its height y. None of the four
    // values may be negative, as the casts to unsigned would turn them into huge ones.
    viewport.x = static_cast<std::uint32_t>(origin.width);
    viewport.y = static_cast<std::uint32_t>(origin.height);
    viewport.width = static_cast<std::uint32_t>(size.width);
    viewport.height = static_cast<std::uint32_t>(size.height);
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    return m_device->SetViewport(viewport);
}

ErrorCode RendererD3D::DoBeginSceneOnBackBuffer()
{
    if (m_device->BeginScene() != d3d9::kOk)
        return kErrDeviceCall;
    d3d9::Surface* backBuffer = nullptr;
    if (m_device->GetBackBuffer(0, 0, &backBuffer) != d3d9::kOk)
        return kErrDeviceCall;
    const d3d9::Result result = m_device->SetRenderTarget(0, backBuffer);
    // GetBackBuffer added a reference for the caller, and the device holds its own on the current
    // target. Without this release one reference would be left over for each scene.
    backBuffer->Release();
    return result == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

ErrorCode RendererD3D::DoBeginSceneOnTexture(Texture2D* target, TextureImpl* implementation)
{
    (void)target;
    if (m_device->BeginScene() != d3d9::kOk)
        return kErrDeviceCall;
    // A missing implementation or device texture is an error here, in contrast to
    // DoSetSecondTarget, where it means that no second target is wanted.
    d3d9::Texture* texture = implementation ? implementation->GetDeviceTexture() : nullptr;
    d3d9::Surface* level = nullptr;
    if (!texture || texture->GetSurfaceLevel(0, &level) != d3d9::kOk)
        return kErrDeviceCall;
    // Each target has its own depth buffer in this layer.
    const d3d9::Result result = m_device->SetRenderTarget(0, level);
    // Gives back the reference from GetSurfaceLevel; the device keeps the surface alive while it
    // is the target.
    level->Release();
    return result == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

ErrorCode RendererD3D::DoSetSecondTarget(TextureImpl* implementation)
{
    d3d9::Texture* texture = implementation ? implementation->GetDeviceTexture() : nullptr;
    // Null empties slot 1. Direct3D 9 allows this for the additional targets but not for slot 0.
    if (!texture)
        return m_device->SetRenderTarget(1, nullptr) == d3d9::kOk ? kSuccess : kErrDeviceCall;
    d3d9::Surface* level = nullptr;
    if (texture->GetSurfaceLevel(0, &level) != d3d9::kOk)
        return kErrDeviceCall;
    const d3d9::Result result = m_device->SetRenderTarget(1, level);
    level->Release();
    return result == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

ErrorCode RendererD3D::DoEndScene()
{
    return m_device->EndScene() == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

ErrorCode RendererD3D::OnBeginFrame()
{
    return kSuccess;
}

ErrorCode RendererD3D::OnEndFrame()
{
    return kSuccess;
}

// Needs no device call here; a bound program shows its effect in DoBindMapping, which then leaves
// the fixed-function stages alone.
ErrorCode RendererD3D::DoBindProgram()
{
    return kSuccess;
}

ErrorCode RendererD3D::DoUnbindProgram()
{
    return kSuccess;
}

// Sends the stored values of each stage to the device. Two parallel lists are read: impl->stages
// holds the translated device values, mapping->stageTextures the textures they came from, needed
// for the target check and the number of dimensions. A mapping without an implementation has
// nothing to send and succeeds.
ErrorCode RendererD3D::DoBindMapping(Mapping* mapping)
{
    MappingImplD3D* impl = mapping->implementation;
    if (!impl)
        return kSuccess;
    // The smaller of the two counts keeps the index inside impl->stages when the mapping names
    // more stages than were allocated.
    const std::size_t count = std::min<std::size_t>(mapping->stageCount, impl->stages.size());
    for (std::size_t i = 0; i < count; ++i) {
        const MappingStageD3D& stage = impl->stages[i];
        const auto s = static_cast<std::uint32_t>(i);
        Texture* texture = i < mapping->stageTextures.size() ? mapping->stageTextures[i] : nullptr;
        m_device->SetTexture(s, stage.texture);
        // A texture cannot be sampled while the scene draws into it, so binding stops with an
        // error. The first test keeps an empty stage from matching when m_sceneTarget is null.
        if (texture && texture == m_sceneTarget)
            return kErrMapping;
        // The stage operations belong to the fixed-function pipeline. A bound program computes the
        // colour itself, whereas the sampler states below apply in both cases.
        if (!m_boundProgram) {
            m_device->SetTextureStageState(s, d3d9::TextureStageState::ColorOp, stage.colorOperation);
            // Only as many arguments are sent as the operation takes; for a single-argument
            // operation the second stored value may be stale.
            if (stage.colorArgumentCount >= 2)
                m_device->SetTextureStageState(s, d3d9::TextureStageState::ColorArg2, stage.colorArguments[1]);
            if (stage.colorArgumentCount >= 1)
                m_device->SetTextureStageState(s, d3d9::TextureStageState::ColorArg1, stage.colorArguments[0]);
            m_device->SetTextureStageState(s, d3d9::TextureStageState::AlphaOp, stage.alphaOperation);
            if (stage.alphaArgumentCount >= 2)
                m_device->SetTextureStageState(s, d3d9::TextureStageState::AlphaArg2, stage.alphaArguments[1]);
            if (stage.alphaArgumentCount >= 1)
                m_device->SetTextureStageState(s, d3d9::TextureStageState::AlphaArg1, stage.alphaArguments[0]);
        }
        m_device->SetSamplerState(s, d3d9::SamplerState::MinFilter, stage.minFilter);
        m_device->SetSamplerState(s, d3d9::SamplerState::MagFilter, stage.magFilter);
        if (texture) {
            // Only the axes the texture has are set: a 2D texture gets V and U, and the stage's W
            // mode stays as it was.
            if (texture->dimensionCount >= 3)
                m_device->SetSamplerState(s, d3d9::SamplerState::AddressW, stage.address[2]);
            if (texture->dimensionCount >= 2)
                m_device->SetSamplerState(s, d3d9::SamplerState::AddressV, stage.address[1]);
            m_device->SetSamplerState(s, d3d9::SamplerState::AddressU, stage.address[0]);
        }
    }
    return kSuccess;
}

ErrorCode RendererD3D::DoUnbindMapping()
{
    d3d9::Result last = d3d9::kOk;
    // Reads the mapping that is still recorded as bound, so m_boundMapping may be cleared only
    // after this call. With none bound the loop does not run and the result is success.
    const std::uint32_t count = m_boundMapping ? m_boundMapping->stageCount : 0;
    for (std::uint32_t s = 0; s < count; ++s) {
        // Taking the texture off the stage lets a later scene use it as its target without the
        // device still sampling it.
        m_device->SetTexture(s, nullptr);
        m_device->SetTextureStageState(s, d3d9::TextureStageState::ColorOp, Value(d3d9::TextureOp::Disable));
        last = m_device->SetTextureStageState(s, d3d9::TextureStageState::AlphaOp, Value(d3d9::TextureOp::Disable));
    }
    return last == d3d9::kOk ? kSuccess : kErrDeviceCall;
}

void RendererD3D::WaitForDrawing()
{
    // The device is null when its creation failed, and there is then no drawing to wait for.
    if (m_device)
        m_device->WaitDrawn();
}

void RendererD3D::OnPresentationOverlapped(bool overlap)
{
    if (m_device)
        m_device->SetPresentationOverlapped(overlap);
}

ErrorCode RendererD3D::DoPresent()
{
    try {
        // The output window has a window surface of its own, whose swap ends
        // the frame: no lock of the back buffer (a read-back and a write-back
        // of the whole output here) is needed to push the frame out first.
        // Off screen there is no window that could leave its adapter. The
        // server is asked before the picture goes out: after it, the answer
        // would wait for the server to put the picture.
        WindowAdapterLocator* locator = WindowAdapterLocator::Get();
        // Without overlap the window's adapter is looked up at every present; with overlap only
        // when the counter is 0, once in kWindowCheckPeriod presents.
        const bool ask = !IsPresentationOverlapped() || m_presentsSinceAdapterAsked == 0;
        // Advances whether or not the question is asked, so the period keeps running when overlap
        // is switched on later.
        m_presentsSinceAdapterAsked = (m_presentsSinceAdapterAsked + 1) % kWindowCheckPeriod;
        // The order of the tests avoids the lookup when it is not due, and when there is no window
        // or no locator to ask.
        const bool leftAdapter = ask && m_display.window && locator &&
                                 locator->GetAdapterForWindow(m_display.window) != m_display.adapter;
        const d3d9::Result result = m_device->Present(nullptr, nullptr, 0, nullptr);
        // A window that has moved to another adapter is reported as a lost device although the
        // picture went out, because the device belongs to the adapter it was created on.
        if (result == d3d9::kOk)
            return leftAdapter ? kErrDeviceLost : kSuccess;
        if (result == d3d9::kErrDeviceLost) {
            TraceDebug(L"D3D Device is lost. The display will be reinitialized.");
            return kErrDeviceLost;
        }
        return kErrDeviceCall;
    } catch (...) {
        // An exception of whatever kind is treated as a lost device and goes no further than this
        // method.
        TraceDebug(L"D3D Present failed. Device is lost ?");
        return kErrDeviceLost;
    }
}

} // namespace GPU
