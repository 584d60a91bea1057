/*
 * Blends each input into an accumulator that lasts from frame to frame, then draws the accumulator
 * to the output and adds the burn on top. Start makes the accumulator and the surfaces, and
 * Process refuses to draw without the accumulator. The weight of each draw travels in the alpha of
 * its surface's colour, so that colour is set before the draw.
 */
#include "effects/MotionBlurProcessor.h"

#include "effects/ProcessorTools.h"

#include <new>

bool MotionBlurProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_accumulator = CreateWorkTarget(renderer, L"Blur accumulator");
    if (!m_accumulator)
        return false;
    m_mixSurface = CreateFullTargetSurface(renderer, true);
    m_showSurface = CreateFullTargetSurface(renderer, true);
    m_liveSurface = CreateFullTargetSurface(renderer, true);
    m_burnSurface = CreateFullTargetSurface(renderer, true);
    if (!m_mixSurface || !m_showSurface || !m_liveSurface || !m_burnSurface) {
        // Releases whatever was made, so a failed start leaves no accumulator for Process to use.
        Stop();
        return false;
    }
    m_showSurface->SetColor(GPU::Color(1, 1, 1, 1));
    m_firstFrame = true;
    return true;
}

void MotionBlurProcessor::Stop()
{
    m_accumulator.reset();
    m_mixSurface.reset();
    m_showSurface.reset();
    m_liveSurface.reset();
    m_burnSurface.reset();
}

bool MotionBlurProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                  int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_accumulator)
        return false;
    const float blur = Parameter(0, parameterCount, parameters);
    const float burn = Parameter(1, parameterCount, parameters);
    return DrawGuarded(renderer, L"Exception trapped doing motion blur", [&] {
        // accumulator = accumulator x (1 - a) + input x a
        renderer->BeginSceneOnTexture(m_accumulator.get());
        // The new frame's share runs from 0.51 at blur 0 to 0.01 at blur 1; at 0.5 it is 0.26. The
        // added 0.01 keeps the accumulator from freezing at full blur.
        float a = (1.0f - blur) * 0.5f + 0.01f;
        // There is no past picture to blend with yet, so the target is cleared and the input
        // enters at full share.
        if (m_firstFrame) {
            a = 1.0f;
            m_firstFrame = false;
            renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        }
        m_mixSurface->SetColor(GPU::Color(1, 1, 1, a));
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
        DrawTexture(*m_mixSurface, input);
        renderer->EndScene();

        renderer->BeginSceneOnTexture(output);
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        renderer->ClearDepth(1.0f);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
        DrawTexture(*m_showSurface, m_accumulator.get());
        // The destination factor of one keeps the picture and adds to it. With blur 0.5 and burn
        // 0.8 the accumulator is added at 0.4 and the live input at 0.1; if either parameter is 0,
        // both draws add nothing.
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne));
        m_burnSurface->SetColor(GPU::Color(1, 1, 1, blur * burn));
        DrawTexture(*m_burnSurface, m_accumulator.get());
        m_liveSurface->SetColor(GPU::Color(1, 1, 1, burn * blur * 0.25f));
        DrawTexture(*m_liveSurface, input);
        renderer->EndScene();
        return true;
    });
}

Processor* MotionBlur::CreateProcessor()
{
    return new (std::nothrow) MotionBlurProcessor(GetRenderer());
}
