/*
 * Moves four vertical strips across the output and draws them over a black or a textured
 * background. A strip's motion record holds its place, its width and a target for each; drawing
 * moves the record on, then derives clip-space corners and matching texture coordinates from it
 * and writes both into that strip's surface. Targets and speeds are drawn anew from the random
 * generator when a run ends. The records last from frame to frame, and the start fills them before
 * the first draw.
 */
#include "effects/builtin/StripsProcessor.h"

#include "core/Rand15.h"
#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mapping.h"

#include <new>

namespace {

float Random()
{
    // The divisor makes a draw of 32767 exactly 1, so both ends of the range can occur.
    return float(Rand15()) / 32767.0f;
}

// True when the value was already on its target; else it moves towards
// it by `distance`, stopping on it.
bool MoveTowards(float& value, float target, float distance)
{
    // Exact comparison works because the branches below store the target itself on arrival. The
    // arriving call still returns false, so a new target is picked one call later.
    if (value == target)
        return true;
    if (value < target)
        value = value + distance >= target ? target : value + distance;
    else
        value = value - distance <= target ? target : value - distance;
    return false;
}

} // namespace

float StripsSpeedFactor(float speed)
{
    if (speed <= 0.8f)
        return speed;
    // The curve joins the linear part without a jump: 0.8 gives 0.8, 0.9 gives 1.8 and 1 gives
    // 8.8.
    const float over = (speed - 0.8f) * 10.0f;
    return over * over * over + 0.8f;
}

void MoveStrip(StripMotion& strip, float distance)
{
    if (MoveTowards(strip.position, strip.target, distance)) {
        // About one run in five goes leftwards.
        if (Rand15() <= 6553) {
            // Position 1.4 puts the centre at 1.8 in clip space and -0.4 puts it at -1.8. With a
            // half width of at most 0.4 the strip is wholly outside there, so the jump to a new
            // run is not seen.
            strip.position = 1.4f;
            strip.target = -0.4f;
        } else {
            strip.position = -0.4f;
            strip.target = 1.4f;
        }
        // The new speed, from 0.05 to 0.15, counts from the next call, as the caller has already
        // worked out this call's distance.
        strip.speed = Random() * 0.1f + 0.05f;
    }
    // The width changes at a fifth of the drift's pace, towards a half width between 0.03 and 0.4.
    if (MoveTowards(strip.halfWidth, strip.targetHalfWidth, distance * 0.2f))
        strip.targetHalfWidth = Random() * 0.37f + 0.03f;
}

SurfaceCorners StripCorners(const StripMotion& strip)
{
    // Positions 0 to 1 map to clip-space -1 to 1, so 0.5 is the centre.
    const float c = strip.position * 2 - 1, w = strip.halfWidth;
    return {{{c - w, 1}, {c - w, -1}, {c + w, 1}, {c + w, -1}}};
}

SurfaceCorners StripCoordinates(const StripMotion& strip, float zoom)
{
    const float c = strip.position * 2 - 1, w = strip.halfWidth;
    // Scaling about clip-space 0 before the shift to 0..1 keeps the centre fixed. At zoom 0.8 the
    // edges -1 and 1 read from 0.1 and 0.9.
    const float left = (zoom * (c - w) + 1) / 2, right = (zoom * (c + w) + 1) / 2;
    const float top = (1 - zoom) / 2, bottom = (1 + zoom) / 2;
    return {{{left, top}, {left, bottom}, {right, top}, {right, bottom}}};
}

bool StripsProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_backgroundSurface = CreateFullTargetSurface(renderer, true);
    bool made = m_backgroundSurface != nullptr;
    for (auto& surface : m_stripSurfaces) {
        surface = CreateFullTargetSurface(renderer, true);
        made = made && surface;
    }
    // The loop above goes on after a failure, so some surfaces may exist; Stop releases them, and
    // the missing background then makes Process refuse to draw.
    if (!made) {
        Stop();
        return false;
    }
    m_backgroundSurface->SetColor(GPU::Color(0, 0, 0, 1));
    m_backgroundSurface->GetMapping()->SetColorOperation(0, kTextureColor);
    for (int i = 0; i < kStripCount; ++i) {
        StripMotion& strip = m_strips[std::size_t(i)];
        // The first run begins inside the picture, unlike later runs, which enter from a side.
        strip.position = Random();
        strip.target = Random();
        strip.halfWidth = Random() * 0.4f;
        strip.targetHalfWidth = Random() * 0.37f + 0.03f;
        strip.speed = 0.1f;
        WriteSurfaceCorners(*m_stripSurfaces[std::size_t(i)], StripCorners(strip));
        WriteSurfaceCoordinates(*m_stripSurfaces[std::size_t(i)], StripCoordinates(strip, 1.0f));
    }
    return true;
}

void StripsProcessor::Stop()
{
    m_backgroundSurface.reset();
    for (auto& surface : m_stripSurfaces)
        surface.reset();
}

bool StripsProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                              int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_backgroundSurface)
        return false;
    const float s = StripsSpeedFactor(Parameter(0, parameterCount, parameters));
    const float mode = Parameter(1, parameterCount, parameters);
    return DrawGuarded(renderer, L"Exception trapped doing Strips", [&] {
        renderer->BeginSceneOnTexture(output);
        if (mode < 0.25f) {
            renderer->ClearColor(GPU::Color(0, 0, 0, 1));
        } else {
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
            DrawTexture(*m_backgroundSurface, input);
        }
        float zoom = 1.0f;
        // The four strips get zooms of 1, 0.8, 0.64 and 0.512, used from mode 0.75 on.
        for (int i = 0; i < kStripCount; ++i, zoom *= 0.8f) {
            StripMotion& strip = m_strips[std::size_t(i)];
            GPU::GPUSurface& surface = *m_stripSurfaces[std::size_t(i)];
            // With strip speed 0.1, factor 0.2 and a step of 0.04 the strip moves by 0.004.
            MoveStrip(strip, strip.speed * 5.0f * s * static_cast<float>(m_step));
            WriteSurfaceCorners(surface, StripCorners(strip));
            WriteSurfaceCoordinates(surface, StripCoordinates(strip, mode >= 0.75f ? zoom : 1.0f));
            renderer->Enable(GPU::kStateAlphaBlending, true);
            GPU::Mapping* mapping = surface.GetMapping();
            // Below 0.25 the background pass that sets the blending was skipped, so this branch
            // sets it. The colour operation is chosen again each frame because the mode can change
            // while running.
            if (mode < 0.25f || mode >= 0.75f) {
                renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
                mapping->SetColorOperation(0, kTextureColor);
            } else if (mode < 0.5f) {
                surface.SetColor(GPU::Color(1, 1, 1, 1));
                mapping->SetColorOperation(0, kWhiteMinusTexture);
            } else {
                surface.SetColor(GPU::Color(0, 0, 0, 1));
                mapping->SetColorOperation(0, kVertexColor);
            }
            DrawTexture(surface, input);
        }
        renderer->EndScene();
        return true;
    });
}

Processor* Strips::CreateProcessor()
{
    return new (std::nothrow) StripsProcessor(GetRenderer());
}
