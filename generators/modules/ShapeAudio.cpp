/*
 * Builds a flat grid of two vertex rows in Start, then on each Render rewrites the positions from
 * the audio and draws the grid textured. Start fixes the point count and the spread of the
 * readings. PlaceVertices turns each point into an audio position and has EdgesAt turn the reading
 * into two heights, from the shape, offset and width of that moment. The surface exists only
 * between a successful Start and Stop, and Render does nothing without it.
 */
#include "generators/modules/ShapeAudio.h"

#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/modules/GeneratorCount.h"
#include "generators/GeneratorTexture.h"
#include "gpu/shapes/GPUGrid.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// One segment between two points along the ribbon.
constexpr double kLeastPoints = 2;

} // namespace

GeneratorModuleProcessor* ShapeAudio::CreateProcessor()
{
    return new ShapeAudioProcessor;
}

ShapeAudioProcessor::ShapeAudioProcessor() = default;

ShapeAudioProcessor::~ShapeAudioProcessor()
{
    Stop();
}

bool ShapeAudioProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::Texture(L"texture", m_texture),
        ModuleParameter::Setting(L"width", m_width),
        ModuleParameter::Setting(L"color", m_colour),
    };
    if (const ModuleParameter* row = ModuleParameter::Find(rows, name))
        return row->Set(*this, value);
    // A shape of another name leaves the shape as it was.
    if (name == L"shape") {
        if (value == L"line")
            m_shape = kLine;
        else if (value == L"fill")
            m_shape = kFill;
        // The name is known here, so an unknown word still answers true and does not reach the
        // base.
        return true;
    }
    return AudioShapeGenerator::SetParameter(name, value);
}

bool ShapeAudioProcessor::Start(double)
{
    Stop();
    if (!m_texture || !m_renderer)
        return false;
    // The least count of 2 also keeps n - 1, by which PlaceVertices divides, above zero.
    const double points = WholeGeneratorCount(m_resolution.value, kLeastPoints);
    // A top and a bottom vertex at each point.
    if (!AcceptGeneratorVertices(L"ShapeAudio", 2 * points))
        return false;
    m_points = std::int32_t(points);
    // The audio positions are divided by this and not by n - 1: at resolution 10, point 5 reads
    // 0.5 and the last point 0.9.
    m_spread = m_resolution.value > float(kLeastPoints) ? m_resolution.value : float(kLeastPoints);

    // The grid is sized in segments: 10 points make 9 by 1 cells, hence two rows of 10 vertices,
    // the 20 accepted above.
    if (!AdoptSurface(std::make_unique<GPU::GPUGrid>(m_renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}),
                                                     IntSize(m_points - 1, 1), Vector2(1, m_width.value)),
                      m_colour)) {
        m_points = 0;
        return false;
    }
    return true;
}

void ShapeAudioProcessor::Stop()
{
    m_surface.reset();
    m_points = 0;
}

ShapeAudioProcessor::Edges ShapeAudioProcessor::EdgesAt(float v) const
{
    // With offset 0 and width 0.1, h is 0.05. A line at v = 0.5 spans 0.45 to 0.55; a fill at v =
    // -0.5 spans -0.55 to 0.05.
    const float offset = m_offset.value, h = m_width.value / 2;
    if (m_shape == kLine)
        return {offset + v + h, offset + v - h};
    // Filled between the centre line and the signal, on whichever side it lies.
    if (v >= 0)
        return {offset + v + h, offset - h};
    return {offset + h, offset + v - h};
}

void ShapeAudioProcessor::PlaceVertices(const GeneratorAudioSystem& audio)
{
    GPU::Mesh* mesh = m_surface ? m_surface->GetMesh() : nullptr;
    if (!mesh)
        return;
    // The top row holds vertices 0 to n - 1, the bottom row n to 2n - 1.
    const std::int32_t n = m_points;
    float* top = mesh->positions;
    float* bottom = mesh->positions + 3 * n;
    for (std::int32_t j = 0; j < n; ++j) {
        // Runs from -1 at the first point to 1 at the last: five points give -1, -0.5, 0, 0.5 and
        // 1.
        const float x = 2 * float(j) / float(n - 1) - 1;
        const Edges edges = EdgesAt(audio.GetValue(float(j) / m_spread) * m_scale.value);
        top[3 * j] = bottom[3 * j] = x;
        top[3 * j + 1] = edges.top;
        bottom[3 * j + 1] = edges.bottom;
    }
    mesh->UpdatePositions();
    // The positions were written whole, so the draw adds the target's texel
    // offset to them once.
    m_surface->MarkTexelOffsetApplied(Vector2(0, 0));
}

void ShapeAudioProcessor::Render(double, GPU::RenderTarget2D*)
{
    if (!m_surface)
        return;
    m_surface->SetTexture(0, m_texture->GetTextureToRead());
    PlaceVertices(*m_audio);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
    m_renderer->Enable(GPU::kStateDepthTest, false);
    // A fixed colour went in with the surface at Start, so only an animated one is set again.
    if (m_colour.IsAnimated())
        m_surface->SetColor(CurrentColour(m_colour));
    m_renderer->GetWorldMatrix()->LoadIdentity();
    m_renderer->SetCullMode(0);
    m_surface->Draw();
    m_surface->SetTexture(0, nullptr);
}
