/*
 * Moves a textured plane through rests, flights and turns set off by beats, bass and random draws.
 * Each Render calls PlaneAnimation::Step once, and the frame it returns picks the corners, depth
 * and rotation. Step also changes the state, so after the call the animation's getters may already
 * describe the next frame. Render needs the quad and mapping that Start builds; without a quad it
 * returns before Step and the state does not change.
 */
#include "generators/modules/AnimatedPlane.h"

#include "control/TempoService.h"
#include "core/Rand15.h"
#include "generators/modules/ModuleParameters.h"
#include "generators/GeneratorTexture.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/shapes/Quad.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/drawing/TransformationMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

// A random draw from 0 to 1.
float RandomUnit()
{
    return float(Rand15()) / float(kRand15Max);
}

// Stretches a turn shorter than a second by random factors of 1 to 3. A
// factor of 1 can come again and again, so the stretching stops after a
// bounded number of rounds at one second.
double StretchToOneSecond(double duration)
{
    // At 120 beats a minute a beat is 0.5 s: a factor of 1 leaves it, a 3 in the next round makes
    // it 1.5 s and ends the loop. A duration of a second or more passes through unchanged.
    constexpr int kMaxRounds = 16;
    for (int round = 0; round < kMaxRounds && duration < 1; ++round)
        duration *= 1 + Rand15() % 3;
    return std::max(duration, 1.0);
}

const Vector2 kFlatCorners[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

} // namespace

// Restarts the clock and draws new variant bits even when a state follows itself, so two turns in
// a row can differ.
void PlaneAnimation::Enter(std::int32_t state, double duration, double time)
{
    m_state = state;
    m_duration = duration;
    m_stateStart = time;
    m_variant = Rand15();
}

PlaneAnimation::Frame PlaneAnimation::Step(double time, bool beat, std::optional<float> bass, float bpm,
                                           float frequency)
{
    const double beatLength = 60.0 / double(std::max(bpm, 1.0f));
    // The added 0.01 s keeps the division defined for a duration of 0, which the first rest has; a
    // state of 0.5 s is over after 0.51 s.
    const double g = std::min((time - m_stateStart) / (m_duration + 0.01), 1.0);
    // Taken before the switch, so the frame that ends a state still shows it at g = 1 and the next
    // state appears one frame later.
    const Frame frame{m_state, float(g), m_variant};
    const bool over = g >= 1;

    switch (m_state) {
    case kResting:
        if (over && beat) {
            // Without an audio input every beat sets the plane off.
            const bool trigger = !bass || *bass * frequency * 2 > RandomUnit();
            // A beat that fails the draw enters the rest again with its old duration and so
            // restarts the wait. At frequency 1 a bass of 0.25 gives 0.5 and succeeds about half
            // the time; a bass of 0 never exceeds the draw.
            std::int32_t next = kResting;
            double duration = m_duration;
            if (trigger) {
                duration = beatLength * (1 + Rand15() % 2);
                if (Rand15() % 3 != 0) {
                    next = kTurning;
                    duration = StretchToOneSecond(duration);
                } else {
                    next = kFlyingAway;
                }
            }
            Enter(next, duration, time);
        }
        break;
    case kFlyingAway:
        // Both flights end on time alone, without waiting for a beat, so the plane does not hang
        // in the distance.
        if (over)
            Enter(kFlyingBack, beatLength, time);
        break;
    case kFlyingBack:
        if (over)
            Enter(kTurning, StretchToOneSecond(beatLength), time);
        break;
    case kTurning:
        // Until a beat comes, a finished turn stays at g = 1, flat and a full circle round, which
        // looks like a rest. At frequency 1 about one beat in three then starts another animation,
        // a flight in some seven of ten cases.
        if (over && beat) {
            if (RandomUnit() < frequency / 3) {
                const std::int32_t next = RandomUnit() > 0.3f ? kFlyingAway : kTurning;
                Enter(next, beatLength, time);
            } else {
                Enter(kResting, (RandomUnit() + 1) * beatLength, time);
            }
        }
        break;
    default:
        break;
    }
    return frame;
}

float PlaneDepth(std::int32_t state, float g)
{
    // The two flights meet at z = -31, so the change from one to the other shows no jump.
    if (state == PlaneAnimation::kFlyingAway)
        return -1 - 30 * g;
    if (state == PlaneAnimation::kFlyingBack)
        return 30 * g - 31;
    return -1;
}

void BendPlaneCorners(std::int32_t variant, float g, Vector2 corners[4])
{
    constexpr float kPi = 3.1415926f;
    const float s = std::sin(2 * kPi * g);
    std::copy(std::begin(kFlatCorners), std::end(kFlatCorners), corners);
    // The first matching bit decides, and bit 1 without bit 4 leaves the plane flat. Variant 5 has
    // both and 5 % 3 = 2, so at g = 0.25, where s is 1, the corner (1, 1) moves to (3, 1) and (1,
    // -1) to (-1, -1).
    if (variant & 1) {
        if (variant & 4) {
            const float shear = s * float(variant % 3);
            for (int v = 0; v < 4; ++v)
                corners[v].x += shear * corners[v].y;
        }
    } else if (variant & 2) {
        const float shear = float((variant + 2) % 3) * s;
        for (int v = 0; v < 4; ++v)
            corners[v].y += shear * corners[v].x;
    } else if (variant & 4) {
        const float stretch = 1 + float((variant + 1) % 3) * s;
        for (int v = 0; v < 4; ++v)
            corners[v].x *= stretch;
    } else if (variant & 8) {
        // For variant 8, 56 % 3 = 2: the width factor reaches 3 at g = 0.25 and -1 at g = 0.75,
        // where the plane is mirrored.
        const float stretch = 1 + float((variant * 7) % 3) * s;
        for (int v = 0; v < 4; ++v)
            corners[v].x *= stretch;
    }
}

Vector3 PlaneTurnAxis(std::int32_t variant)
{
    if (variant & 0x10)
        return Vector3(1, 1, 0);
    if (variant & 0x20)
        return Vector3(1, 0, 1);
    return Vector3(0, 1, 1);
}

GeneratorModuleProcessor* AnimatedPlane::CreateProcessor()
{
    return new AnimatedPlaneProcessor;
}

AnimatedPlaneProcessor::AnimatedPlaneProcessor() = default;
AnimatedPlaneProcessor::~AnimatedPlaneProcessor() = default;

bool AnimatedPlaneProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    const ModuleParameter rows[] = {
        ModuleParameter::Texture(L"texture", m_texture),
        ModuleParameter::CheckedSetting(L"animation_frequency", m_animationFrequency),
    };
    return ModuleParameter::SetIn(rows, *this, name, value);
}

bool AnimatedPlaneProcessor::Start(double)
{
    if (!m_texture)
        return false;
    m_mapping.reset(GPU::CreateMapping(m_renderer, 1));
    if (!m_mapping)
        return false;
    m_quad = std::make_unique<GPU::Quad>(m_renderer, m_mapping.get(), GPU::MeshArraysConfiguration(true, true, {2}),
                                         IntSize(1, 1), Vector2(2, 2));
    // White leaves the texture's colour unchanged when the two are multiplied. Alpha comes from
    // the texture alone and weights the blending set in Render.
    m_quad->SetColor(GPU::Color(1, 1, 1, 1));
    m_mapping->SetColorOperation(
        0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture, GPU::kColorArgCurrent, 0));
    m_mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgTexture, 0, 0));
    return true;
}

void AnimatedPlaneProcessor::Stop()
{
    m_quad.reset();
    m_mapping.reset();
}

void AnimatedPlaneProcessor::PlaceCorners(const Vector2 corners[4], const Vector2& texelOffset)
{
    GPU::Mesh* mesh = m_quad->GetMesh();
    if (!mesh || mesh->vertexCount < 4)
        return;
    for (int v = 0; v < 4; ++v) {
        // Corners are overwritten, not shifted, so the offset does not add up over frames; z keeps
        // its value.
        mesh->positions[3 * v] = corners[v].x + texelOffset.x;
        mesh->positions[3 * v + 1] = corners[v].y + texelOffset.y;
    }
    mesh->UpdatePositions();
}

void AnimatedPlaneProcessor::Render(double time, GPU::RenderTarget2D* target)
{
    if (!m_quad || !m_renderer)
        return;
    m_mapping->SetTexture(0, m_texture->GetTextureToRead());
    m_renderer->ClearDepth(1.0f);
    m_renderer->Enable(GPU::kStateDepthTest, false);
    m_renderer->SetCullMode(GPU::kCullNone);
    m_renderer->Enable(GPU::kStateAlphaBlending, true);
    m_renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    m_renderer->GetProjectionMatrix()->SetPerspective(90.0f, 1.0f, 0.01f, 100.0f);

    TempoService* tempo = TempoService::GetInstance();
    const bool beat = tempo->IsBeat();
    const PlaneAnimation::Frame frame =
        m_animation.Step(time, beat, m_bass.Read(), tempo->GetBPM(), m_animationFrequency.value);

    // At z = -1 a unit of the plane is a unit of the view, so the offset
    // moves the corners by half a pixel of the target.
    const Vector2 offset = target ? m_renderer->GetTexelOffset(target->size) : Vector2(0, 0);
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    world->LoadIdentity();
    if (frame.state == PlaneAnimation::kTurning) {
        Vector2 corners[4];
        BendPlaneCorners(frame.variant, frame.g, corners);
        PlaceCorners(corners, offset);
        world->Translate(Vector3(0, 0, -1));
        world->Rotate(360.0f * frame.g, PlaneTurnAxis(frame.variant));
    } else {
        PlaceCorners(kFlatCorners, offset);
        world->Translate(Vector3(0, 0, PlaneDepth(frame.state, frame.g)));
        // Three of the four settings of these two bits make a flight tumble, one full circle each
        // way.
        if (frame.state != PlaneAnimation::kResting && (frame.variant & 0x30))
            world->Rotate(360.0f * frame.g, Vector3(1, 1, 0));
    }
    m_quad->Draw();
}
