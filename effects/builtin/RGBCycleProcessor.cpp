/*
 * Draws the input over the output multiplied by a tint that changes with time. Drawing advances a
 * phase by the frame step, turns phase and pattern into a tint, and puts it on a full-target
 * surface whose colour operation multiplies it with the texture. That surface must have been made
 * by a successful start, or drawing is refused.
 */
#include "effects/builtin/RGBCycleProcessor.h"

#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mapping.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

struct Rgb {
    float r, g, b;
};

constexpr Rgb kPalette8[8] = {{1, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}};
constexpr Rgb kPalette3[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

Rgb Mix(const Rgb& a, const Rgb& b, float k)
{
    return {a.r * (1 - k) + b.r * k, a.g * (1 - k) + b.g * k, a.b * (1 - k) + b.b * k};
}

// A palette index from the fraction of phase × scale; a negative phase
// (a negative speed) counts down through the same palette.
int PaletteIndex(float scaledPhase, int size)
{
    float fraction = std::fmod(scaledPhase, 1.0f);
    // std::fmod keeps the sign of its argument, so -0.25 stays negative here and becomes 0.75,
    // entry 6 of eight.
    if (fraction < 0)
        fraction += 1.0f;
    // A tiny negative fraction can round to exactly 1 after the addition; the clamp keeps the
    // index off the end of the palette.
    return std::clamp(static_cast<int>(fraction * static_cast<float>(size)), 0, size - 1);
}

const GPU::ColorOperation kTintedTexture(GPU::kColorModulate, GPU::kColorArgCurrent, GPU::kColorArgTexture, 0);

} // namespace

GPU::Color RGBCycleTint(float phase, float pattern)
{
    Rgb smooth{0.5f + 0.5f * std::cos(phase), 0.5f + 0.5f * std::cos(1.2f * phase),
               0.5f + 0.5f * std::cos(1.44f * phase)};
    // Dark mixtures are brightened.
    const float m = (smooth.r + 1.5f * smooth.g + 0.5f * smooth.b) / 3.0f;
    // The division can push a component above 1, which the clamp on return cuts. An even grey of
    // 0.5 has m = 0.5 and becomes white.
    if (m < 1.0f)
        smooth = {smooth.r / m, smooth.g / m, smooth.b / m};
    // Both palettes advance one entry per unit of phase: 2.5 gives index 2 in either, while 3.5
    // gives 3 here and 0 in the three-colour one.
    const Rgb& eight = kPalette8[PaletteIndex(phase * 0.125f, 8)];
    const Rgb& three = kPalette3[PaletteIndex(phase / 3.0f, 3)];
    // Pattern 0.25 is half smooth and half eight, 0.5 is eight alone, and 0.75 is half eight and
    // half three.
    const Rgb tint = pattern < 0.5f ? Mix(smooth, eight, 2 * pattern) : Mix(eight, three, 2 * (pattern - 0.5f));
    return GPU::Color(std::clamp(tint.r, 0.0f, 1.0f), std::clamp(tint.g, 0.0f, 1.0f), std::clamp(tint.b, 0.0f, 1.0f),
                      1.0f);
}

bool RGBCycleProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_phase = 0;
    m_tintSurface = CreateFullTargetSurface(renderer, true);
    if (!m_tintSurface)
        return false;
    m_tintSurface->SetColor(GPU::Color(1, 1, 1, 1));
    m_tintSurface->GetMapping()->SetColorOperation(0, kTintedTexture);
    return true;
}

void RGBCycleProcessor::Stop()
{
    m_tintSurface.reset();
}

bool RGBCycleProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_tintSurface)
        return false;
    m_phase += Parameter(0, parameterCount, parameters) * static_cast<float>(m_step) * 10.0f;
    const GPU::Color tint = RGBCycleTint(m_phase, Parameter(1, parameterCount, parameters));
    return DrawGuarded(renderer, L"Exception trapped doing RGBCycle", [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_tintSurface->SetColor(tint);
        DrawTexture(*m_tintSurface, input);
        renderer->EndScene();
        return true;
    });
}

Processor* RGBCycle::CreateProcessor()
{
    return new (std::nothrow) RGBCycleProcessor(GetRenderer());
}
