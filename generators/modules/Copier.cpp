/*
 * Draws a texture on a quad with four freely placed corners and blends it over the target.
 * SetParameter fills the fields, Start builds the quad from them, Render places and draws it each
 * frame, and Stop frees it. Corners and mode are read again at each Render, while the factor goes
 * into the quad's colour in Start, so a new factor shows only after the next Start.
 */
#include "generators/modules/Copier.h"

#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorTexture.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"

#include <iterator>
#include <new>

namespace {

// The position of a word here is the number stored in m_mode, so the order must stay that of the
// Mode enum.
constexpr const wchar_t* kModeNames[] = {L"copy", L"add", L"subtract", L"multiply", L"minimum", L"maximum"};

} // namespace

GeneratorModuleProcessor* Copier::CreateProcessor()
{
    return new CopierProcessor;
}

CopierProcessor::CopierProcessor() = default;
// Defined here, where GPUSurface is a complete type, because the header only forward-declares it
// and unique_ptr needs the full type to delete it.
CopierProcessor::~CopierProcessor() = default;

bool CopierProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::AnyTexture(L"texture", m_texture), ModuleParameter::Setting(L"factor", m_factor),
        ModuleParameter::Setting(L"A", m_cornerA),           ModuleParameter::Setting(L"B", m_cornerB),
        ModuleParameter::Setting(L"C", m_cornerC),           ModuleParameter::Setting(L"D", m_cornerD),
        ModuleParameter::Word(L"mode", kModeNames, m_mode),
    };
    return ModuleParameter::SetIn(rows, *this, name, value);
}

// The factor reaches the blend only as source alpha. In copy mode a factor of 0.25 gives a quarter
// texture and three quarters target; multiply, minimum and maximum use no source alpha, so the
// factor does not weigh them. Any number outside the enum blends as copy.
GPU::Blending CopierProcessor::BlendingOf(std::int32_t mode)
{
    switch (mode) {
    case kAdd:
        return GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne);
    case kSubtract:
        return GPU::Blending(GPU::kBlendReverseSubtract, GPU::kFactorSourceAlpha, GPU::kFactorOne);
    case kMultiply:
        return GPU::Blending(GPU::kBlendAdd, GPU::kFactorOtherColor, GPU::kFactorZero);
    case kMinimum:
        return GPU::Blending(GPU::kBlendMinimum, GPU::kFactorOne, GPU::kFactorOne);
    case kMaximum:
        return GPU::Blending(GPU::kBlendMaximum, GPU::kFactorOne, GPU::kFactorOne);
    default:
        return GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha);
    }
}

bool CopierProcessor::Start(double)
{
    if (!m_texture || !m_renderer)
        return false;
    std::unique_ptr<GPU::GPUSurface> quad(new (std::nothrow) GPU::GPUSurface(
        m_renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}), Vector2(1, 1)));
    if (!GPU::IsSound(quad.get()))
        return false;
    quad->SetColor(GPU::Color(1, 1, 1, m_factor.value));
    quad->GetMapping()->SetColorOperation(
        0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture, GPU::kColorArgCurrent, 0));
    // Alpha comes from the vertex colour alone, so the texture's own alpha has no say in the
    // blend.
    quad->GetMapping()->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    // The quad must be stored before PlaceCorners, which reaches the mesh through m_quad without a
    // null check.
    m_quad = std::move(quad);
    PlaceCorners();
    return true;
}

void CopierProcessor::Stop()
{
    m_quad.reset();
}

void CopierProcessor::PlaceCorners()
{
    GPU::Mesh* mesh = m_quad->GetMesh();
    // The surface's vertex order: top left, bottom left, top right, bottom right.
    const GeneratorVector2D* corners[4] = {&m_cornerA, &m_cornerB, &m_cornerD, &m_cornerC};
    // D comes before C because the vertices run in columns while the letters run round the
    // outline. Only x and y are written; z stays as the surface built it.
    for (int v = 0; v < 4; ++v) {
        mesh->positions[3 * v] = corners[v]->x;
        mesh->positions[3 * v + 1] = corners[v]->y;
    }
    m_quad->MarkTexelOffsetApplied(Vector2(0, 0));
    mesh->UpdatePositions();
}

void CopierProcessor::Render(double, GPU::RenderTarget2D*)
{
    if (!m_quad || !m_texture)
        return;
    m_quad->SetTexture(0, m_texture->GetTextureToRead());
    // Rewritten before each draw, so corners set since the last frame take effect and the
    // positions are again free of any offset.
    PlaceCorners();
    m_renderer->SetBlending(BlendingOf(m_mode));
    m_quad->Draw();
    m_quad->SetTexture(0, nullptr);
}
