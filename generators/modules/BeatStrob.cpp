/*
 * Turns the tempo into single-frame flashes of a texture. Each Render advances the pattern first,
 * then either clears the target to black or draws the quad, depending on the pattern's value.
 * Start creates the pattern last, so a pattern that exists means the mapping and quad do too, and
 * Render tests nothing else. Start and Advance both read the TimeService clock, not the time
 * passed to them.
 */
#include "generators/modules/BeatStrob.h"

#include "control/TempoService.h"
#include "core/system/TimeService.h"
#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorTexture.h"
#include "generators/modules/ModulatedTextureMapping.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/drawing/TransformationMatrix.h"

#include <cmath>

namespace {

constexpr float kEvents[] = {0, 1, 2, 3, 3.25f, 3.5f};
constexpr float kRelockDistance = 0.1f;

} // namespace

SimpleStrobPattern2::SimpleStrobPattern2(double now) : m_lastTime(now) {}

void SimpleStrobPattern2::Advance()
{
    TempoService* tempo = TempoService::GetInstance();
    const float bpm = tempo->GetBPM();
    Advance(TimeService::GetInstance()->GetTime(), bpm, tempo->IsBeat());
}

void SimpleStrobPattern2::Advance(double now, float bpm, bool beat)
{
    // A tempo of 0 would hold the pattern on its first event, flashing in
    // every frame.
    if (!(bpm >= 1))
        bpm = 1;
    const float secondsPerUnit = 120.0f / bpm;
    m_position = float(m_position + (now - m_lastTime) / secondsPerUnit);
    // A beat at 3.95 ends the cycle early and one at 0.05 starts it over, which corrects small
    // drift from the tempo. Either way position 0 flashes, so the late case can flash twice close
    // together.
    if (beat &&
        (std::fabs(m_position - m_length) <= kRelockDistance || std::fabs(m_position) <= kRelockDistance))
        m_position = 0;
    // The overshoot is dropped: 4.02 becomes 0, not 0.02, so the frame lands exactly on event 0.
    if (m_position >= m_length)
        m_position = 0;
    // Has to run before m_previous is updated, since it compares the two positions.
    Evaluate();
    m_previous = m_position;
    m_lastTime = now;
}

void SimpleStrobPattern2::Evaluate()
{
    m_value = 0;
    // The equality catches event 0 after a wrap, when m_previous is near 4 and the crossing test
    // fails. A slow frame going from 2.9 to 3.3 passes two events but gives one flash.
    for (float event : kEvents)
        if (m_position == event || (m_position >= event && m_previous < event))
            m_value = 1;
}

GeneratorModuleProcessor* BeatStrob::CreateProcessor()
{
    return new BeatStrobProcessor;
}

BeatStrobProcessor::BeatStrobProcessor() = default;
BeatStrobProcessor::~BeatStrobProcessor() = default;

bool BeatStrobProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {ModuleParameter::Texture(L"texture", m_texture)};
    return ModuleParameter::SetIn(rows, *this, name, value);
}

bool BeatStrobProcessor::Start(double)
{
    if (!m_texture || !m_renderer)
        return false;
    Stop();
    m_mapping.reset(CreateModulatedTextureMapping(m_renderer));
    if (!m_mapping)
        return false;
    m_quad = std::make_unique<GPU::Quad>(m_renderer, m_mapping.get(), GPU::MeshArraysConfiguration(true, true, {2}),
                                         IntSize(1, 1), Vector2(2, 2));
    m_quad->SetColor(GPU::Color(1, 1, 1, 1));
    // The new quad has not been moved yet, so the shift remembered from an earlier one must not be
    // subtracted from it.
    m_quadShift = Vector2();
    m_pattern = std::make_unique<SimpleStrobPattern2>(TimeService::GetInstance()->GetTime());
    return true;
}

void BeatStrobProcessor::Stop()
{
    m_pattern.reset();
    m_quad.reset();
    m_mapping.reset();
}

void BeatStrobProcessor::AlignQuad(IntSize targetSize)
{
    GPU::Mesh* mesh = m_quad->GetMesh();
    if (!mesh || targetSize.width <= 0 || targetSize.height <= 0)
        return;
    const Vector2 offset = m_renderer->GetTexelOffset(targetSize);
    if (offset.x == m_quadShift.x && offset.y == m_quadShift.y)
        return;
    for (std::int32_t v = 0; v < mesh->vertexCount; ++v) {
        // Only the difference from the shift already applied is added, so a change of target size
        // does not pile offsets up.
        mesh->positions[3 * v] += offset.x - m_quadShift.x;
        mesh->positions[3 * v + 1] += offset.y - m_quadShift.y;
    }
    mesh->UpdatePositions();
    m_quadShift = offset;
}

void BeatStrobProcessor::Render(double, GPU::RenderTarget2D* target)
{
    if (!m_pattern)
        return;
    m_pattern->Advance();
    if (m_pattern->GetValue() <= 0.5f) {
        m_renderer->ClearColor(GPU::Color(0, 0, 0, 1));
        return;
    }
    AlignQuad(target ? target->size : IntSize());
    m_mapping->SetTexture(0, m_texture->GetTextureToRead());
    m_renderer->ClearDepth(1.0f);
    // With the depth test on, the clear above keeps depth left by earlier drawing from hiding the
    // quad.
    m_renderer->Enable(GPU::kStateDepthTest, true);
    m_renderer->SetCullMode(GPU::kCullNone);
    m_renderer->Enable(GPU::kStateAlphaBlending, true);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    // A 2-by-2 quad one unit away fills a 90-degree square view exactly.
    m_renderer->GetProjectionMatrix()->SetPerspective(90.0f, 1.0f, 0.01f, 100.0f);
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    world->LoadIdentity();
    world->Translate(Vector3(0, 0, -1));
    m_quad->Draw();
    m_mapping->SetTexture(0, nullptr);
}
