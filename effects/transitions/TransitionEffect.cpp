#include "effects/transitions/TransitionEffect.h"

#include "core/files/Path.h"
#include "core/Trace.h"
#include "effects/Processor.h"
#include "effects/ProcessorTools.h"
#include "gpu/GPULevelService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/LittleTools.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/display/PointwisePicture.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include <memory>
#include <new>

namespace {

const wchar_t* const kShaderProfile = L"ps_2_0";
const wchar_t* const kDrawFailed = L"Catched exception in Transition\n";

struct ModeTable {
    GPU::Blending blending;
    const wchar_t* shaderFile;
};

// By mode number.
const ModeTable kModes[TransitionEffect::kModeCount] = {
    {GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha),
     L"shaders:blender_none.psh"},
    {GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne), L"shaders:blender_add.psh"},
    {GPU::Blending(GPU::kBlendAdd, GPU::kFactorOtherColor, GPU::kFactorZero), L"shaders:blender_multiply.psh"},
    {GPU::Blending(GPU::kBlendReverseSubtract, GPU::kFactorOne, GPU::kFactorOne), L"shaders:blender_subtract.psh"},
    {GPU::Blending(GPU::kBlendMinimum, GPU::kFactorOne, GPU::kFactorOne), L"shaders:blender_minimum.psh"},
    {GPU::Blending(GPU::kBlendMaximum, GPU::kFactorOne, GPU::kFactorOne), L"shaders:blender_maximum.psh"},
};

// The order in which the shaders are compiled.
const TransitionBlendMode kCompileOrder[TransitionEffect::kModeCount] = {
    TransitionBlendAdd,     TransitionBlendSubtract, TransitionBlendNormal,
    TransitionBlendMultiply, TransitionBlendMinimum, TransitionBlendMaximum,
};

// Plain pointers: the set is deleted explicitly before its renderer goes,
// never at exit.
struct SharedResources {
    GPU::Texture2D* defaultTexture = nullptr;  // not owned
    GPU::GPUSurface* plainSurface = nullptr;
    GPU::GPUSurface* coloredSurface = nullptr;
    GPU::RenderTarget2D* intermediateTarget = nullptr;
    GPU::PixelShaderHLSL* shaders[TransitionEffect::kModeCount] = {};
    GPU::ShaderProgramHLSL* programs[TransitionEffect::kModeCount] = {};
    // Each blend shader's "factor_A" and "factor_B".
    GPU::ShaderSlot factors[TransitionEffect::kModeCount][2] = {};
    GPU::GPUSurface* twoStageSurface = nullptr;
};
SharedResources g_shared;

std::int32_t DeviceLevel()
{
    GPULevelService* level = GPULevelService::GetInstance();
    return level ? level->GetLevel() : -1;
}

template <class T> void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

GPU::Texture2D* OrDefault(GPU::Texture2D* picture)
{
    return picture ? picture : g_shared.defaultTexture;
}

bool CreateBlendShaders(GPU::Renderer* renderer)
{
    LittleTools* tools = LittleTools::GetInstance();
    for (TransitionBlendMode mode : kCompileOrder) {
        const std::wstring source = tools ? tools->LoadTextResource(Path(kModes[mode].shaderFile, true)) : L"";
        GPU::PixelShaderHLSL* shader = GPU::CreatePixelShaderHLSL(renderer, source, kShaderProfile);
        g_shared.shaders[mode] = shader;
        if (!shader)
            continue;
        if (shader->errorFlag)
            TraceDebugNarrow("transition blend shader %ls: %s", kModes[mode].shaderFile,
                             shader->GetCompilerErrors().c_str());
        g_shared.programs[mode] = GPU::CreatePixelShaderProgramHLSL(shader);
        g_shared.factors[mode][0] = shader->AddParameter(GPU::ShaderFloat(L"factor_A", 0));
        g_shared.factors[mode][1] = shader->AddParameter(GPU::ShaderFloat(L"factor_B", 0));
    }
    std::unique_ptr<GPU::GPUSurface> surface(new (std::nothrow) GPU::GPUSurface(
        renderer, 2, GPU::MeshArraysConfiguration(false, false, {2, 2}), Vector2(1, 1)));
    if (!GPU::IsSound(surface.get()))
        return false;
    g_shared.twoStageSurface = surface.release();
    return true;
}

bool CreateFixedFunctionObjects(GPU::Renderer* renderer)
{
    std::unique_ptr<GPU::GPUSurface> plain = CreateFullTargetSurface(renderer, false);
    if (!plain)
        return false;
    plain->GetMapping()->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgTexture, 0, 0));
    g_shared.plainSurface = plain.release();
    std::unique_ptr<GPU::GPUSurface> colored = CreateFullTargetSurface(renderer, true);
    if (!colored)
        return false;
    g_shared.coloredSurface = colored.release();
    std::unique_ptr<GPU::RenderTarget2D> target = CreateWorkTarget(renderer, L"Transition for level <2");
    if (!target)
        return false;
    g_shared.intermediateTarget = target.release();
    return true;
}

} // namespace

// The blend shaders' arithmetic, mode by mode.
const GPU::PointwiseFunction TransitionEffect::kCrossFadeFunctions[kModeCount] = {
    {"fadenormal", 2,
     "float4 fadenormal(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * (b * b.a + a * (1.0 - b.a))); }"},
    {"fadeadd", 2, "float4 fadeadd(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * saturate(a + b)); }"},
    {"fademultiply", 2, "float4 fademultiply(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * (a * b)); }"},
    {"fadesubtract", 2,
     "float4 fadesubtract(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * saturate(a - b)); }"},
    {"fademinimum", 2, "float4 fademinimum(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * min(a, b)); }"},
    {"fademaximum", 2, "float4 fademaximum(float4 a, float4 b, float4 k) { return saturate(k.x * a + k.y * max(a, b)); }"},
};

TransitionEffect::TransitionEffect(const std::wstring& name, std::int32_t requiredLevel)
    : m_name(name), m_requiredLevel(requiredLevel), m_blending(kReplaceBlending)
{
}

std::wstring TransitionEffect::TranslatedName(const wchar_t* name)
{
    if (!wxGetLocale())
        return name;
    return wxGetTranslation(name).ToStdWstring();
}

void TransitionEffect::SetBlendMode(std::uint32_t mode)
{
    if (mode >= kModeCount)
        return;
    m_mode = std::int32_t(mode);
    if (DeviceLevel() < 2)
        m_blending = kModes[mode].blending;
}

void TransitionEffect::DrawCrossFade(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                                     GPU::Texture2D* b, float weightA, float weightB)
{
    if (DeviceLevel() >= 2)
        DrawShaderCrossFade(renderer, output, OrDefault(a), OrDefault(b), weightA, weightB);
    else
        DrawFixedCrossFade(renderer, output, OrDefault(a), OrDefault(b), weightB);
}

bool TransitionEffect::OfferPointwise(float, GPU::PointwiseStage&)
{
    return false;
}

bool TransitionEffect::OfferCrossFade(float weightA, float weightB, GPU::PointwiseStage& stage) const
{
    if (m_mode < 0 || DeviceLevel() < 2 || !g_shared.twoStageSurface)
        return false;
    const GPU::ShaderProgramHLSL* program = g_shared.programs[m_mode];
    const GPU::PixelShaderHLSL* shader = g_shared.shaders[m_mode];
    if (!program || program->errorFlag || !shader || shader->errorFlag ||
        !Processor::CanOffer(kCrossFadeFunctions[m_mode]))
        return false;
    stage.function = &kCrossFadeFunctions[m_mode];
    stage.constants[0] = weightA;
    stage.constants[1] = weightB;
    return true;
}

void TransitionEffect::DrawShaderCrossFade(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                                           GPU::Texture2D* b, float weightA, float weightB)
{
    GPU::GPUSurface* surface = g_shared.twoStageSurface;
    if (!surface)
        return;
    GPU::PixelShaderHLSL* shader = m_mode >= 0 ? g_shared.shaders[m_mode] : nullptr;
    GPU::ShaderProgramHLSL* program = m_mode >= 0 ? g_shared.programs[m_mode] : nullptr;
    DrawGuarded(renderer, kDrawFailed, [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->SetBlending(kReplaceBlending);
        surface->SetTexture(0, a);
        surface->SetTexture(1, b);
        if (shader) {
            shader->SetFloat(g_shared.factors[m_mode][0], weightA);
            shader->SetFloat(g_shared.factors[m_mode][1], weightB);
        }
        renderer->BindProgram(program);
        surface->Draw();
        renderer->EndScene();
        return true;
    });
}

// A ⊕ B goes to the output itself when weight B is exactly 1, otherwise to
// the intermediate target, which is then laid over A with weight B.
void TransitionEffect::DrawFixedCrossFade(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                                          GPU::Texture2D* b, float weightB)
{
    GPU::GPUSurface* plain = g_shared.plainSurface;
    GPU::GPUSurface* colored = g_shared.coloredSurface;
    GPU::Texture2D* intermediate = g_shared.intermediateTarget;
    if (!plain || !colored || !intermediate)
        return;
    const bool direct = weightB == 1.0f;
    GPU::Texture2D* work = direct ? output : intermediate;
    DrawGuarded(renderer, kDrawFailed, [&] {
        renderer->BeginSceneOnTexture(work);
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->SetBlending(kReplaceBlending);
        DrawTexture(*plain, a);
        renderer->SetBlending(m_blending);
        DrawTexture(*plain, b);
        renderer->EndScene();
        return true;
    });
    if (direct)
        return;
    DrawGuarded(renderer, kDrawFailed, [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->SetBlending(kReplaceBlending);
        DrawTexture(*plain, a);
        renderer->SetBlending(kOverBlending);
        colored->SetColor(GPU::Color(1, 1, 1, weightB));
        DrawTexture(*colored, intermediate);
        renderer->EndScene();
        return true;
    });
}

bool TransitionEffect::CreateSharedResources(GPU::Renderer* renderer)
{
    GPUResourceService* resources = GPUResourceService::GetInstance();
    g_shared.defaultTexture = resources ? resources->GetBlackTexture() : nullptr;
    if (DeviceLevel() < 2)
        return CreateFixedFunctionObjects(renderer);
    return CreateBlendShaders(renderer);
}

void TransitionEffect::ReleaseSharedResources()
{
    DeleteAndClear(g_shared.coloredSurface);
    DeleteAndClear(g_shared.intermediateTarget);
    DeleteAndClear(g_shared.plainSurface);
    for (std::uint32_t mode = 0; mode < kModeCount; ++mode) {
        DeleteAndClear(g_shared.programs[mode]);
        DeleteAndClear(g_shared.shaders[mode]);
    }
    DeleteAndClear(g_shared.twoStageSurface);
    g_shared.defaultTexture = nullptr;
}
