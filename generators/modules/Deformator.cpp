/*
 * Lays a texture over the target on a grid and moves the grid's vertices by a preset. Start builds
 * the grid and keeps two copies of its positions, the rest places and the current ones; Render
 * passes both to Deform, copies the result into the mesh and draws it. Deform's answer is kept in
 * m_deforming, so a preset that reports false is not computed again until the next Start.
 * Resolution and transparency are read only by Start, the preset at each step.
 */
#include "generators/modules/Deformator.h"

#include "control/audio/AudioAnalyzer.h"
#include "core/Rand15.h"
#include "core/system/SysTime.h"
#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorTexture.h"
#include "generators/modules/GeneratorTools.h"
#include "generators/modules/GeneratorVertexLimit.h"
#include "gpu/shapes/GPUGrid.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

// Must keep the order of the Preset enum, since the index of the word is what m_preset holds.
constexpr const wchar_t* kPresetNames[] = {L"Expand", L"QuickExpand", L"Whirl", L"LargeWhirl", L"Rotate", L"Random"};

// The whole cells of one side of the grid: at least one, and a count the
// vertex limit can still refuse rather than an overflow.
double CellCount(float resolution)
{
    // Written as a negated comparison so that NaN also ends up as one cell. The cap below keeps
    // even an infinite resolution finite: 20.7 gives 20, infinity gives 1e9.
    if (!(resolution >= 1.0f))
        return 1.0;
    return std::floor(std::fmin(double(resolution), 1e9));
}

float Bass()
{
    static const std::wstring kBass = L"bass"; // made once, not every frame
    Channel* bass = AudioAnalyzer::GetInstance()->GetChannel(kBass);
    // Without a bass channel the level counts as silence, and the presets still run.
    return bass ? bass->GetValue() : 0.0f;
}

// Polar radius grown by `growth` about the centre.
void Grow(float& x, float& y, float growth)
{
    // The growth is added to the radius, not multiplied: with 0.01, a vertex at radius 0.5 goes to
    // 0.51 and one at 1.0 to 1.01, each keeping its angle.
    const GeneratorTools* tools = GeneratorTools::GetInstance();
    float r = 0, a = 0;
    tools->CartesianToPolar(x, y, r, a);
    tools->PolarToCartesian(r + growth, a, x, y);
}

} // namespace

GeneratorModuleProcessor* Deformator::CreateProcessor()
{
    return new DeformatorProcessor;
}

DeformatorProcessor::DeformatorProcessor() = default;
DeformatorProcessor::~DeformatorProcessor() = default;

bool DeformatorProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::AnyTexture(L"texture", m_texture),
        ModuleParameter::Setting(L"transparency", m_transparency),
        ModuleParameter::Setting(L"resolution", m_resolution),
        ModuleParameter::Word(L"preset", kPresetNames, m_preset),
    };
    return ModuleParameter::SetIn(rows, *this, name, value);
}

bool DeformatorProcessor::Start(double)
{
    if (!m_texture || !m_renderer)
        return false;
    // Set again at each Start, so that the presets that move the grid only once do so again after
    // a restart.
    m_deforming = true;
    const double columns = CellCount(m_resolution.x), rows = CellCount(m_resolution.y);
    // A side has one vertex more than it has cells: 20 by 15 cells make 21 * 16 = 336 vertices.
    // The product is taken in double and replaced by limit + 1 when too large, so an oversized
    // count is refused before any integer conversion could overflow or any grid is allocated.
    const double vertices = (columns + 1) * (rows + 1);
    if (!AcceptGeneratorVertexCount(L"Deformation", vertices > double(kMaxGeneratorVertices)
                                                        ? kMaxGeneratorVertices + 1
                                                        : std::size_t(vertices)))
        return false;
    std::unique_ptr<GPU::GPUGrid> grid(new (std::nothrow) GPU::GPUGrid(
        m_renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}), IntSize(int(columns), int(rows)),
        Vector2(1, 1)));
    if (!GPU::IsSound(grid.get()))
        return false;
    grid->SetColor(GPU::Color(1, 1, 1, m_transparency.value));
    grid->GetMapping()->SetColorOperation(
        0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture, GPU::kColorArgCurrent, 0));
    grid->GetMapping()->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    // The grid is built without an offset; each draw adds the target's.
    const GPU::Mesh* mesh = grid->GetMesh();
    // Three floats per vertex, copied before the first draw, while the positions are still without
    // an offset. Deform relies on both vectors having this same length.
    m_rest.assign(mesh->positions, mesh->positions + 3 * std::size_t(vertices));
    m_current = m_rest;
    m_grid = std::move(grid);
    return true;
}

void DeformatorProcessor::Stop()
{
    m_grid.reset();
    m_rest.clear();
    m_current.clear();
}

bool DeformatorProcessor::Deform(std::int32_t preset, float bass, std::uint32_t milliseconds,
                                 const std::vector<float>& rest, std::vector<float>& current)
{
    const GeneratorTools* tools = GeneratorTools::GetInstance();
    const std::size_t count = rest.size() / 3;
    switch (preset) {
    case kExpand:
    case kQuickExpand: {
        const float growth = preset == kExpand ? 0.01f : 0.02f;
        // Unlike the other presets this reads the current positions, so repeated calls would add
        // up. Returning false makes Render stop after one step, leaving a total growth of 0.01 or
        // 0.02.
        for (std::size_t v = 0; v < count; ++v)
            Grow(current[3 * v], current[3 * v + 1], growth);
        return false;
    }
    case kWhirl:
        for (std::size_t v = 0; v < count; ++v) {
            // The sway of x depends on the row and that of y on the x just computed, so the order
            // of the two matters. At bass 0 the cosine is 1 and the sine 0: the whole grid stands
            // still, 0.02 to the right.
            const float x = rest[3 * v] + 0.02f * std::cos(18.0f * bass * rest[3 * v + 1]);
            current[3 * v] = x;
            current[3 * v + 1] = rest[3 * v + 1] + 0.03f * std::sin(14.0f * bass * x);
        }
        return true;
    case kLargeWhirl:
        for (std::size_t v = 0; v < count; ++v) {
            float r = 0, a = 0;
            tools->CartesianToPolar(rest[3 * v], rest[3 * v + 1], r, a);
            // The radius swells and shrinks by up to 3 percent in seven lobes round the centre,
            // and the bass turns the lobes: 0.5 turns them by a quarter circle. The angle then
            // sways by up to 0.03 radians according to the changed radius.
            const float turned = r * (1.0f - 0.03f * std::sin(7.0f * (a - 3.1415925f * bass)));
            tools->PolarToCartesian(turned, a + 0.03f * std::cos(12.0f * turned), current[3 * v], current[3 * v + 1]);
        }
        return true;
    case kRotate: {
        // The clock's milliseconds are taken as radians: the turn jitters
        // between about 0.038 and 0.080 as the clock runs.
        const float q = 0.5f * std::sin(float(milliseconds)) + 1.0f;
        const float step = 0.08f * std::sin(q);
        for (std::size_t v = 0; v < count; ++v) {
            float r = 0, a = 0;
            tools->CartesianToPolar(rest[3 * v], rest[3 * v + 1], r, a);
            // Starts from the rest place each time, so neither the added radius nor the turn
            // builds up over the frames.
            tools->PolarToCartesian(r + 0.06f, a + step, current[3 * v], current[3 * v + 1]);
        }
        return true;
    }
    case kRandom: {
        // Four draws per frame, shared by all vertices, so the picture stays a rectangle. The
        // offsets lie between -1.5 and 0.5, the sizes between 0.1 and 2.1. A rest coordinate from
        // -1 to 1 is first brought to 0 to 1: with dx = -1.5 and sx = 2.1 the left edge lands at
        // -1.5 and the right at 0.6.
        const float dx = 2.0f * float(Rand15()) / 32767.0f - 1.5f;
        const float dy = 2.0f * float(Rand15()) / 32767.0f - 1.5f;
        const float sx = 2.0f * float(Rand15()) / 32767.0f + 0.1f;
        const float sy = 2.0f * float(Rand15()) / 32767.0f + 0.1f;
        for (std::size_t v = 0; v < count; ++v) {
            current[3 * v] = (rest[3 * v] + 1.0f) / 2.0f * sx + dx;
            current[3 * v + 1] = (rest[3 * v + 1] + 1.0f) / 2.0f * sy + dy;
        }
        return true;
    }
    // An unknown preset leaves the current positions alone but keeps the deformation running.
    default:
        return true;
    }
}

void DeformatorProcessor::Render(double, GPU::RenderTarget2D*)
{
    if (!m_grid || !m_texture)
        return;
    m_grid->SetTexture(0, m_texture->GetTextureToRead());
    if (m_deforming) {
        m_deforming = Deform(m_preset, Bass(), ReadSysMilliseconds(), m_rest, m_current);
        GPU::Mesh* mesh = m_grid->GetMesh();
        std::copy(m_current.begin(), m_current.end(), mesh->positions);
        // Whole positions: the draw adds the target's offset once.
        m_grid->MarkTexelOffsetApplied(Vector2(0, 0));
        mesh->UpdatePositions();
    }
    m_renderer->Enable(GPU::kStateDepthTest, false);
    m_renderer->SetCullMode(GPU::kCullClockwise);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    m_grid->Draw();
    m_grid->SetTexture(0, nullptr);
}
