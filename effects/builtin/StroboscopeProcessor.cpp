/*
 * Flashes the input by weighting one or two full-target draws with a pulse. Drawing advances a
 * phase, gets the pulse strength from it, and carries that strength in the alpha of a surface
 * colour, where the blend factors pick it up. The mode decides whether the pulse scales the
 * picture itself or a second layer drawn over it. A last black pass repairs the output's alpha.
 * The three surfaces are made together, and one failure releases them all.
 */
#include "effects/builtin/StroboscopeProcessor.h"

#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mapping.h"

#include <cmath>
#include <new>

float StroboscopePulse(float phase, bool hard)
{
    // The cosine is shifted and halved into 0..1: phase 0 gives 1, 0.5 gives about 0. Phase 0.1
    // gives about 0.9, which the hard pulse turns into 1.
    const float f = (std::cos(std::fmod(phase, 1.0f) * 3.14159f * 2.0f) + 1.0f) * 0.5f;
    if (hard)
        return f >= 0.5f ? 1.0f : 0.0f;
    return f;
}

bool StroboscopeProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_phase = 0;
    m_pictureSurface = CreateFullTargetSurface(renderer, true);
    m_flashSurface = CreateFullTargetSurface(renderer, true);
    m_blackSurface = CreateFullTargetSurface(renderer, true);
    // Stop clears the surfaces that were made, which is why Process can test the picture surface
    // alone.
    if (!m_pictureSurface || !m_flashSurface || !m_blackSurface) {
        Stop();
        return false;
    }
    // The black surface keeps this setup for its whole life; the other two are set up again while
    // drawing.
    m_blackSurface->SetColor(GPU::Color(0, 0, 0, 1));
    m_blackSurface->GetMapping()->SetColorOperation(0, kVertexColor);
    return true;
}

void StroboscopeProcessor::Stop()
{
    m_pictureSurface.reset();
    m_flashSurface.reset();
    m_blackSurface.reset();
}

bool StroboscopeProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                   int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_pictureSurface)
        return false;
    const float mode = Parameter(0, parameterCount, parameters);
    const float speed = Parameter(1, parameterCount, parameters);
    const bool hard = Parameter(2, parameterCount, parameters) < 0.5f;
    // The constant part keeps it flashing, once every ten frames, at speed 0.
    m_phase += static_cast<float>(m_step) * 10.0f * speed + 0.1f;
    // The phase moves before the draw, so it advances even when drawing fails. A step of 0.04 at
    // speed 0.4 adds 0.26.
    const float f = StroboscopePulse(m_phase, hard);
    return DrawGuarded(renderer, L"Exception trapped doing Stroboscope", [&] {
        renderer->BeginSceneOnTexture(output);
        GPU::Mapping* picture = m_pictureSurface->GetMapping();
        GPU::Mapping* flash = m_flashSurface->GetMapping();
        if (mode < 0.33f) {
            renderer->ClearColor(GPU::Color(0, 0, 0, 0));
            // The source is multiplied by f and the target dropped, so the picture darkens to
            // black as the pulse falls to 0.
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorZero));
            m_pictureSurface->SetColor(GPU::Color(0, 0, 0, f));
            picture->SetColorOperation(0, kTextureColor);
            DrawTexture(*m_pictureSurface, input);
        } else {
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
            picture->SetColorOperation(0, kTextureColor);
            DrawTexture(*m_pictureSurface, input);
            m_flashSurface->SetColor(GPU::Color(1, 1, 1, f));
            if (mode < 0.66f) {
                // Adds f times white to the picture, which saturates to full white at f = 1.
                renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne));
                flash->SetColorOperation(0, kVertexColor);
            } else {
                // Cross-fades from picture to negative: at f = 0.25 a value of 0.8 becomes 0.25 ×
                // 0.2 + 0.75 × 0.8 = 0.65.
                renderer->SetBlending(
                    GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
                flash->SetColorOperation(0, kWhiteMinusTexture);
            }
            DrawTexture(*m_flashSurface, input);
        }
        // Adds nothing to the colours and lifts the alpha to 1.
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
        // It has to come last, because the blends above scale the alpha along with the colours.
        m_blackSurface->Draw();
        renderer->EndScene();
        return true;
    });
}

Processor* Stroboscope::CreateProcessor()
{
    return new (std::nothrow) StroboscopeProcessor(GetRenderer());
}
