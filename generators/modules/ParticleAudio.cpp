/*
 * Draws a row of textured squares whose heights follow the audio. Start turns the resolution into
 * a whole count, makes one surface and builds a batch of its copies. Render then moves each copy
 * to its centre through the renderer's world matrix and draws the batch once. The batch keeps a
 * pointer to the surface, so the surface is made before it and released after it.
 */
#include "generators/modules/ParticleAudio.h"

#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/modules/GeneratorCount.h"
#include "generators/GeneratorTexture.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// Each square is a copy of one surface of four vertices.
constexpr double kSquareVertices = 4;

} // namespace

GeneratorModuleProcessor* ParticleAudio::CreateProcessor()
{
    return new ParticleAudioProcessor;
}

ParticleAudioProcessor::ParticleAudioProcessor() = default;

ParticleAudioProcessor::~ParticleAudioProcessor()
{
    Stop();
}

bool ParticleAudioProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::AnyTexture(L"texture", m_texture),
        ModuleParameter::Setting(L"color", m_colour),
        ModuleParameter::Setting(L"size", m_size),
    };
    const ModuleParameter* row = ModuleParameter::Find(rows, name);
    return row ? row->Set(*this, value) : AudioShapeGenerator::SetParameter(name, value);
}

bool ParticleAudioProcessor::Start(double)
{
    Stop();
    if (!m_texture || !m_renderer)
        return false;
    // The fraction is dropped: 10.7 makes 10 squares. A count of 0 still starts, with an empty
    // batch.
    const double particles = WholeGeneratorCount(m_resolution.value, 0);
    if (!AcceptGeneratorVertices(L"ParticleAudio", kSquareVertices * particles))
        return false;
    const float s = m_size.value;
    if (!AdoptSurface(std::make_unique<GPU::GPUSurface>(m_renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}),
                                                        Vector2(s, s)),
                      m_colour) ||
        !m_batch.Build(m_renderer, m_surface.get(), std::size_t(particles))) {
        // Either step may have failed, so this also releases a surface that was adopted before the
        // batch failed.
        Stop();
        return false;
    }
    m_particles = std::int32_t(particles);
    return true;
}

void ParticleAudioProcessor::Stop()
{
    m_batch.Clear();
    m_surface.reset();
    m_particles = 0;
}

Vector2 ParticleAudioProcessor::ParticleCentre(std::int32_t i, const GeneratorAudioSystem& audio) const
{
    const float n = m_resolution.value;
    // With n = 4 the squares lie at x = -1, -0.5, 0 and 0.5, so the right edge stays empty.
    return Vector2(2 * float(i) / n - 1, m_offset.value + m_scale.value * audio.GetValue(float(i) / n));
}

void ParticleAudioProcessor::Render(double, GPU::RenderTarget2D*)
{
    if (!m_surface)
        return;
    m_surface->SetTexture(0, m_texture->GetTextureToRead());
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
    // Build already copied a fixed colour into the batch; only an animated one has to be copied
    // again each frame.
    if (m_colour.IsAnimated()) {
        m_surface->SetColor(CurrentColour(m_colour));
        m_batch.CopyColours();
    }
    // The squares move by the texel offset as the surface's own draw would
    // move it, then to their centres.
    const Vector2 shift = m_renderer->GetBackBufferTexelOffset();
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    for (std::int32_t i = 0; i < m_particles; ++i) {
        const Vector2 centre = ParticleCentre(i, *m_audio);
        world->LoadIdentity();
        world->Translate(Vector3(centre.x, centre.y, 0));
        m_batch.Place(std::size_t(i), world->Get(), shift);
    }
    // The placed vertices already contain their centres; without this reset the last square's
    // translation would move the whole row.
    world->LoadIdentity();
    m_batch.Draw();
    m_surface->SetTexture(0, nullptr);
}
