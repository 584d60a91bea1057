/*
 * Lays the previous result, shrunk and turned, over the live input, and keeps the sum for the next
 * frame. Process draws into m_front while reading m_back, then swaps them, so a finished picture
 * is found in m_back. It is either copied to the output before the swap or handed on by Result,
 * which therefore has to be asked after Process.
 */
#include "effects/builtin/LarsenSimpleProcessor.h"

#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mapping.h"

#include <cmath>
#include <new>

// Size 0.2 and rotation 0.5 give s = 0.8 and no turn, so the corners lie at 0.8 either side of the
// centre. Rotation 1 gives a quarter turn, which takes (-0.8, 0.8) to (-0.8, -0.8). At size 1 the
// overlay shrinks to a point.
SurfaceCorners LarsenOverlayCorners(float size, float rotation)
{
    const float s = 1.0f - size;
    const float theta = (rotation - 0.5f) * 3.1415926f;
    const float c = std::cos(theta), n = std::sin(theta);
    const float raw[4][2] = {{-s, s}, {-s, -s}, {s, s}, {s, -s}};
    SurfaceCorners corners{};
    for (int v = 0; v < 4; ++v) {
        corners.xy[v][0] = raw[v][0] * c - raw[v][1] * n;
        corners.xy[v][1] = raw[v][0] * n + raw[v][1] * c;
    }
    return corners;
}

bool LarsenSimpleProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    // No pass reads the targets' alpha: opaque ones can be handed on as the
    // picture, whose copy would be opaque.
    m_front = CreateWorkTarget(renderer, L"Larsen accumulator front", true);
    m_back = CreateWorkTarget(renderer, L"Larson accumulator back", true);
    m_overlaySurface = CreateFullTargetSurface(renderer, true);
    m_copySurface = CreateFullTargetSurface(renderer, true);
    if (!m_front || !m_back || !m_overlaySurface || !m_copySurface) {
        // Releases whatever was made, so that Process can take m_front as proof of all four
        // objects.
        Stop();
        return false;
    }
    m_overlaySurface->SetColor(GPU::Color(0, 0, 0, 0.8f));
    // Takes the overlay's alpha from its vertex colour, not from the texture. An old value of 0.5
    // over a live 1.0 gives 0.5 * 0.8 + 1.0 * 0.2 = 0.6.
    m_overlaySurface->GetMapping()->SetAlphaOperation(
        0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    m_firstFrame = true;
    return true;
}

void LarsenSimpleProcessor::Stop()
{
    m_front.reset();
    m_back.reset();
    m_overlaySurface.reset();
    m_copySurface.reset();
}

bool LarsenSimpleProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                    int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_front)
        return false;
    return DrawGuarded(renderer, L"Exception trapped doing Larsen", [&] {
        renderer->BeginSceneOnTexture(m_front.get());
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        FilterForTarget(*m_copySurface, input, m_front.get());
        DrawTexture(*m_copySurface, input);
        // On the first frame m_back holds no picture of this run yet, so the input stands alone.
        if (m_firstFrame) {
            m_firstFrame = false;
        } else {
            renderer->SetBlending(
                GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
            WriteSurfaceCorners(*m_overlaySurface,
                                LarsenOverlayCorners(Parameter(0, parameterCount, parameters),
                                                     Parameter(1, parameterCount, parameters)));
            DrawTexture(*m_overlaySurface, m_back.get());
        }
        renderer->EndScene();

        // An element that reads Result takes the accumulator itself.
        if (!IsHandOnAllowed())
            CopyInScene(renderer, output, *m_copySurface, m_front.get());
        // Has to come after the copy, which reads this frame's picture from m_front.
        std::swap(m_front, m_back);
        return true;
    });
}

// After the swap m_back is the picture just drawn. It is also the next frame's overlay, so whoever
// takes it must leave its contents alone. Without hand-on, or after Stop, the caller's output is
// the result.
GPU::Texture2D* LarsenSimpleProcessor::Result(GPU::Texture2D* output)
{
    return IsHandOnAllowed() && m_back ? m_back.get() : output;
}

Processor* LarsenSimple::CreateProcessor()
{
    return new (std::nothrow) LarsenSimpleProcessor(GetRenderer());
}
