/*
 * Mixes the pictures of two input pins, under and over, into one output picture by way of a
 * transition. Process reads both; LendInput passes one on unchanged where no mixing is needed, and
 * otherwise Render lends a pointwise node or draws into the element's target, after Key has masked
 * the over picture if a mask is set. Keying shaders are shared by the blenders through g_keying,
 * while surfaces, ramp and mask settings belong to each element. The mask setters depend on the
 * level that CreateGPUResources stores.
 */
#include "engine/graph/PVBlenderElement.h"

#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "core/Trace.h"
#include "effects/ProcessorTools.h"
#include "effects/transitions/TransitionEffect.h"
#include "engine/graph/BitmapPin.h"
#include "engine/Preferences.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexture3D.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/LittleTools.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/shaders/ShaderParameter.h"
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The blender with this index has a target of its own and follows the mask preference in
// LendInput; others draw into a shared target.
constexpr std::int32_t kBlenderUnder = 0;
constexpr std::int32_t kKeyingLevel = 2;
constexpr std::int32_t kRampSide = 1024;
// The rows are copies of each other: only the place along the width carries information.
constexpr std::int32_t kRampRows = 2;
const wchar_t* const kKeyingProfile = L"ps_2_0";
const wchar_t* const kLumaShaderFile = L"shaders:luma_keying.psh";
const wchar_t* const kChromaShaderFile = L"shaders:chroma_keying.psh";

// Filled by the first blender that creates its resources and emptied by the first that releases
// them.
KeyingResources g_keying;

// The ramp size must already stand in g_keying, because it is handed to the shader here. When no
// shader can be made, the program is left as it was.
void CreateKeyingShader(GPU::Renderer* renderer, const wchar_t* file, bool withCubeEdge, GPU::PixelShaderHLSL*& shader,
                        GPU::ShaderProgramHLSL*& program)
{
    LittleTools* tools = LittleTools::GetInstance();
    const std::wstring source = tools ? tools->LoadTextResource(Path(file, true)) : std::wstring();
    shader = GPU::CreatePixelShaderHLSL(renderer, source, kKeyingProfile);
    if (!shader)
        return;
    // Compile errors only bring a trace line; the parameters and the program are still set up.
    if (shader->errorFlag)
        TraceDebugNarrow("keying shader %ls: %s", file, shader->GetCompilerErrors().c_str());
    shader->SetParameter(GPU::ShaderFloat2(
        L"filterSize", Vector2(static_cast<float>(g_keying.rampWidth), static_cast<float>(g_keying.rampHeight))));
    if (withCubeEdge) {
        GPUResourceService* resources = GPUResourceService::PeekInstance();
        const float edge = resources ? static_cast<float>(resources->GetCubeEdge()) : 0.0f;
        shader->SetParameter(GPU::ShaderFloat(L"cubeEdge", edge));
    }
    program = GPU::CreatePixelShaderProgramHLSL(shader);
}

// A full-target quad without vertex colours and with one 2D coordinate set.
std::unique_ptr<GPU::GPUSurface> CreateKeyingSurface(GPU::Renderer* renderer, std::uint8_t stages)
{
    std::unique_ptr<GPU::GPUSurface> surface(new (std::nothrow) GPU::GPUSurface(
        renderer, stages, GPU::MeshArraysConfiguration(false, false, {2}), Vector2(1, 1)));
    // A surface that fails the check is freed on return, and the caller gets null, which Key and
    // CreateGPUResources test for.
    if (!GPU::IsSound(surface.get()))
        return nullptr;
    return surface;
}

} // namespace

bool CreateKeyingResources(GPU::Renderer* renderer)
{
    GPULevelService* level = GPULevelService::GetInstance();
    if (level->GetLevel() >= kKeyingLevel) {
        g_keying.rampWidth = level->ClampTextureSize(kRampSide);
        g_keying.rampHeight = level->ClampTextureSize(kRampRows);
        CreateKeyingShader(renderer, kLumaShaderFile, false, g_keying.lumaShader, g_keying.lumaProgram);
        CreateKeyingShader(renderer, kChromaShaderFile, true, g_keying.chromaShader, g_keying.chromaProgram);
    }
    // Set below the keying level too: it records that creation was tried, so later blenders do not
    // repeat it.
    g_keying.created = true;
    return true;
}

void ReleaseKeyingResources()
{
    // Programs go before the shaders they hold.
    delete g_keying.lumaProgram;
    delete g_keying.chromaProgram;
    delete g_keying.lumaShader;
    delete g_keying.chromaShader;
    // Clears the deleted pointers and the created flag together, so a second release does nothing
    // and a later creation starts afresh.
    g_keying = KeyingResources();
}

const KeyingResources& GetKeyingResources()
{
    return g_keying;
}

PVBlenderElement::PVBlenderElement(std::int32_t index) : m_index(index)
{
    // Pins are pulled in the order they are added, so the under input is evaluated before the over
    // input.
    m_output = AddBitmapPin(Pin::kOutput);
    m_under = AddBitmapPin(Pin::kInput);
    m_over = AddBitmapPin(Pin::kInput);
}

PVBlenderElement::~PVBlenderElement() = default;

void PVBlenderElement::SetTransition(TransitionEffect* transition)
{
    // A pending node may carry a stage that the departing transition offered, so it is drawn now,
    // while that transition is still set.
    if (!transition && m_output->GetPicture().Pending())
        m_output->GetTexture();
    m_transition = transition;
    if (m_transition)
        m_transition->SetBlendMode(static_cast<std::uint32_t>(m_blendMode));
}

void PVBlenderElement::SetBlendMode(std::int32_t mode)
{
    m_blendMode = mode;
    if (m_transition)
        m_transition->SetBlendMode(static_cast<std::uint32_t>(mode));
}

void PVBlenderElement::SetMaskMode(std::int32_t mode)
{
    // Below this level no keying surfaces or programs are made, so there is nothing to select.
    if (m_level < kKeyingLevel)
        return;
    switch (mode) {
    case kMaskNone:
        m_keyingSurface = m_plainSurface.get();
        m_keyingShader = nullptr;
        m_keyingProgram = nullptr;
        break;
    case kMaskLuminance:
        m_keyingSurface = m_lumaSurface.get();
        m_keyingShader = g_keying.lumaShader;
        m_keyingProgram = g_keying.lumaProgram;
        break;
    case kMaskChrominance:
        m_keyingSurface = m_chromaSurface.get();
        m_keyingShader = g_keying.chromaShader;
        m_keyingProgram = g_keying.chromaProgram;
        break;
    // An unknown mode leaves before m_maskMode changes, so mode, surface and program stay matched.
    default: return;
    }
    m_maskMode = mode;
}

void PVBlenderElement::SetMaskCenter(float center)
{
    if (m_level < kKeyingLevel)
        return;
    m_maskCenter = center;
    RebuildKeyRamp();
}

void PVBlenderElement::SetMaskWidth(float width)
{
    if (m_level < kKeyingLevel)
        return;
    m_maskWidth = width;
    RebuildKeyRamp();
}

void PVBlenderElement::SetMaskSmooth(float smoothness)
{
    if (m_level < kKeyingLevel)
        return;
    m_maskSmooth = smoothness;
    RebuildKeyRamp();
}

void PVBlenderElement::RebuildKeyRamp()
{
    PixelBuffer* picture = m_rampPicture.get();
    if (!picture || !picture->GetData())
        return;
    const std::int32_t n = picture->GetWidth();
    const float lower = m_maskCenter - m_maskWidth / 2;
    const float upper = m_maskCenter + m_maskWidth / 2;
    const float s = m_maskSmooth;
    std::uint8_t* row = picture->GetRow(0);
    for (std::int32_t i = 0; i < n; ++i) {
        // Runs from 0 to just under 1: with 1024 texels the last is 1023/1024.
        const float f = static_cast<float>(i) / static_cast<float>(n);
        float g = 0;
        // At smoothness 0 neither sloped branch can be reached, as this test takes all below the
        // band and the last one fails above it, so nothing is divided by zero.
        if (f < lower - s)
            g = 0;
        else if (f < lower)
            g = (f - (lower - s)) / s;
        else if (f <= upper)
            g = 1;
        else if (f <= upper + s)
            g = 1 - (f - upper) / s;
        const auto value = static_cast<std::uint8_t>(std::clamp(255.0f - 255.0f * g, 0.0f, 255.0f));
        // All four bytes of the pixel get the value, so it reads the same from every channel.
        std::memset(row + 4 * i, value, 4);
    }
    for (std::int32_t y = 1; y < picture->GetHeight(); ++y)
        std::memcpy(picture->GetRow(y), row, static_cast<std::size_t>(4 * n));
    // During CreateGPUResources the first call comes before the texture exists; creating it then
    // takes in the ramp.
    if (m_rampTexture)
        m_rampTexture->Upload();
}

bool PVBlenderElement::CreateGPUResources(GPU::Renderer* renderer)
{
    m_output->SetRenderer(renderer);
    m_under->SetRenderer(renderer);
    m_over->SetRenderer(renderer);
    m_renderer = renderer;
    // Comes before the ramp and surfaces below, which use the shared ramp size and programs.
    if (!g_keying.created)
        CreateKeyingResources(renderer);
    m_level = GPULevelService::GetInstance()->GetLevel();

    GPUResourceService* resources = GPUResourceService::PeekInstance();
    if (m_index == kBlenderUnder) {
        GPUEnginePreferencesService* preferences = GPUEnginePreferencesService::GetInstance();
        m_ownTarget.reset(GPU::CreateRenderTarget2D(renderer, preferences->GetRendererTargetSize(renderer),
                                                    GPU::kFormatARGB32, L"Blender"));
    } else {
        m_sharedTarget = resources ? resources->GetSharedTarget1() : nullptr;
    }

    if (m_level >= kKeyingLevel) {
        m_rampPicture.reset(PixelBuffer::Create(g_keying.rampWidth, g_keying.rampHeight, PixelKindBgra32, true));
        // The picture's memory comes uncleared: the ramp is written before
        // the texture is first uploaded from it.
        RebuildKeyRamp();
        m_rampTexture.reset(GPU::CreateBitmapTexture2DWithFormat(renderer, m_rampPicture.get(), GPU::kFormatRGB32));
        m_colorLookup = resources ? resources->GetRgbToHsvVolume() : nullptr;
        // The stage counts follow the textures bound: stage 0 is left for the over picture that
        // Key sets, the luminance surface adds the ramp at 1, and the chrominance surface adds the
        // colour volume at 1 and the ramp at 2.
        m_plainSurface = CreateKeyingSurface(renderer, 1);
        m_lumaSurface = CreateKeyingSurface(renderer, 2);
        if (m_lumaSurface)
            m_lumaSurface->SetTexture(1, m_rampTexture.get());
        m_chromaSurface = CreateKeyingSurface(renderer, 3);
        if (m_chromaSurface) {
            if (m_colorLookup)
                m_chromaSurface->SetTexture(1, m_colorLookup);
            m_chromaSurface->SetTexture(2, m_rampTexture.get());
        }
        m_keyTarget = resources ? resources->GetSharedTarget2() : nullptr;
        SetMaskMode(kMaskNone);
    }
    // Set directly as well, because SetMaskMode is not reached below the keying level.
    m_maskMode = kMaskNone;
    SetBlendMode(TransitionBlendNormal);
    return true;
}

void PVBlenderElement::ReleaseGPUResources()
{
    if (g_keying.created)
        ReleaseKeyingResources();
    m_output->Release();
    m_under->Release();
    m_over->Release();
    // This points into one of the three surfaces reset below, so it is cleared with them.
    m_keyingSurface = nullptr;
    m_keyingShader = nullptr;
    m_keyingProgram = nullptr;
    m_plainSurface.reset();
    m_lumaSurface.reset();
    m_chromaSurface.reset();
    // The surfaces that refer to the ramp texture are gone by now, and the texture goes before the
    // picture it uploads from.
    m_rampTexture.reset();
    m_rampPicture.reset();
    m_ownTarget.reset();
    m_sharedTarget = nullptr;
    m_keyTarget = nullptr;
    m_colorLookup = nullptr;
}

GPU::Texture2D* PVBlenderElement::GetOutputTarget() const
{
    return m_ownTarget ? m_ownTarget.get() : m_sharedTarget;
}

// True means the output is settled for this frame, with an input lent as it is or with nothing;
// false sends the frame on to Render.
bool PVBlenderElement::LendInput(const GPU::Picture& under, const GPU::Picture& over)
{
    auto lend = [this](const GPU::Picture& picture) {
        m_output->Lend(picture);
        return true;
    };
    if (under.IsEmpty() && over.IsEmpty())
        return lend(GPU::Picture());
    if (m_index != kBlenderUnder) {
        if (m_position == 0)
            return lend(under);
        // At the far end the over picture can stand alone only without a mask and in normal
        // blending; otherwise the under picture may still show through. A position of 0.5 always
        // goes to Render.
        if (m_position == 1 && m_blendMode == TransitionBlendNormal && m_maskMode == kMaskNone)
            return lend(over);
        return false;
    }
    // With this preference an over picture always needs a render, whatever the position; without
    // it, the over picture is lent unmixed.
    if (Preferences::GetInstance()->GetMaskOnA())
        return !over.IsEmpty() ? false : lend(under);
    if (!over.IsEmpty())
        return lend(over);
    // Over is empty here and under is not; away from position 0 the transition still has to draw.
    if (m_position == 0 && !under.IsEmpty())
        return lend(under);
    return false;
}

GPU::Texture2D* PVBlenderElement::Key(GPU::Texture2D* over)
{
    GPU::Renderer* renderer = m_renderer;
    GPU::GPUSurface* surface = m_keyingSurface;
    // Without a surface or target for the mask, the over picture goes on unmasked.
    if (!renderer || !surface || !m_keyTarget)
        return over;
    DrawGuarded(renderer, L"Got exception keying the blender's picture", [&] {
        renderer->BeginSceneOnTexture(m_keyTarget);
        // Whatever the last transition left set, the keyed picture replaces
        // the target's pixels.
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->SetBlending(kReplaceBlending);
        // Drawn with the back buffer's texel shift, as every full-target
        // quad is: texel centres then fall on pixel centres.
        surface->SetTexture(0, over);
        renderer->BindProgram(m_keyingProgram);
        surface->Draw();
        renderer->EndScene();
        return true;
    });
    return m_keyTarget;
}

void PVBlenderElement::Render(const GPU::Picture& under, const GPU::Picture& over)
{
    GPU::Texture2D* target = GetOutputTarget();
    const bool keyed = m_level >= kKeyingLevel && m_maskMode != kMaskNone;
    GPU::PointwiseStage stage;
    // Keying needs drawn textures, so only an unmasked mix can stay pending, and the transition
    // may still decline the offer.
    if (!keyed && target && GPU::PointwisePasses::Active() && m_transition->OfferPointwise(m_position, stage)) {
        GPUResourceService* resources = GPUResourceService::PeekInstance();
        m_node.Set(stage, under, over, target, resources ? resources->GetBlackTexture() : nullptr);
        // The pin keeps only a pointer to the node, which is why the node is a member: it must
        // live until a reader draws it or Settle replaces it next frame.
        m_output->Lend(GPU::Picture(&m_node));
        return;
    }
    // Pending inputs are drawn first, since both the keying pass and the transition read finished
    // textures.
    GPU::Texture2D* a = under.Draw();
    GPU::Texture2D* picture = over.Draw();
    if (keyed)
        picture = picture ? Key(picture) : nullptr;
    m_transition->Render(m_renderer, target, a, picture, m_position, Vector2(0, 0), Vector2(1, 1));
    m_output->SetTexture(target);
}

void PVBlenderElement::Process()
{
    // Without a transition the output keeps what it lent before, which SetTransition has drawn if
    // it was pending.
    if (!m_transition)
        return;
    try {
        // Lending sets the mark again, so it stays clear when an exception comes before a new
        // picture is lent.
        m_output->ClearRefresh();
        // Asks for pictures, not textures, so that upstream nodes stay undrawn and can be lent on
        // or go into this blender's node.
        const GPU::Picture under = m_under->GetPicture();
        const GPU::Picture over = m_over->GetPicture();
        if (!LendInput(under, over))
            Render(under, over);
    } catch (...) {
        TraceDebug(L"Got exception in blender %d", static_cast<int>(m_index));
    }
}
