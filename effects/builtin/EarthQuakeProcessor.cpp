/*
 * Shakes the picture by drawing it through a moved and shrunken rectangle for a short while after
 * each jolt. Process decides from the time whether a new jolt is due, draws its random numbers,
 * and then picks jolted or full corners for the frame. The last jolt and its time carry over
 * between frames, so the picture holds still while displaced.
 */
#include "effects/builtin/EarthQuakeProcessor.h"

#include "core/Rand15.h"
#include "effects/ProcessorTools.h"

#include <new>

// At strength 0.5, f is 0.125: x and y fall within -0.125 to 0.125 and the size within 1.875 to 2,
// where 2 is the full target in clip units.
EarthQuakeJolt MakeEarthQuakeJolt(float strength, int r1, int r2, int r3)
{
    const float f = strength * 0.25f;
    return {(2.0f * float(r1) / 32767.0f - 1.0f) * f, (2.0f * float(r2) / 32767.0f - 1.0f) * f,
            (float(r3) / 32767.0f - 1.0f) * f + 2.0f};
}

// The order is top left, bottom left, top right, bottom right, unlike the corners of ComicArea.
SurfaceCorners EarthQuakeCorners(const EarthQuakeJolt& jolt, bool jolted)
{
    if (!jolted)
        return {{{-1, 1}, {-1, -1}, {1, 1}, {1, -1}}};
    const float h = jolt.size / 2;
    return {{{jolt.x - h, jolt.y + h}, {jolt.x - h, jolt.y - h}, {jolt.x + h, jolt.y + h}, {jolt.x + h, jolt.y - h}}};
}

bool EarthQuakeProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    // The interval is at most 0.25 for speeds of 0 to 1, so with a start time of 0 or more the
    // first frame is already due.
    m_lastJoltTime = -1;
    m_surface = CreateFullTargetSurface(renderer, false);
    return m_surface != nullptr;
}

void EarthQuakeProcessor::Stop()
{
    m_surface.reset();
}

bool EarthQuakeProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                  int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_surface)
        return false;
    return DrawGuarded(renderer, L"Exception trapped doing EarthQuake", [&] {
        renderer->BeginSceneOnTexture(output);
        // Speed 0.5 gives 0.125 seconds between jolts, displaced for about 0.042 of them. At speed
        // 1 the interval is 0, and each frame with a later time jolts.
        const float interval = (1.0f - Parameter(1, parameterCount, parameters)) * 0.25f;
        if (m_time - m_lastJoltTime > interval) {
            m_lastJoltTime = m_time;
            // Drawn in separate initialisers because C++ does not fix the order in which call
            // arguments are evaluated.
            const int r1 = Rand15(), r2 = Rand15(), r3 = Rand15();
            m_jolt = MakeEarthQuakeJolt(Parameter(0, parameterCount, parameters), r1, r2, r3);
        }
        // The black fills what the displaced picture leaves uncovered.
        renderer->ClearColor(GPU::Color(0, 0, 0, 1));
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        // A frame that has just jolted has a difference of 0, so the jolt shows at least once even
        // at a low frame rate.
        WriteSurfaceCorners(*m_surface, EarthQuakeCorners(m_jolt, m_time - m_lastJoltTime <= interval / 3.0f));
        DrawTexture(*m_surface, input);
        renderer->EndScene();
        return true;
    });
}

Processor* EarthQuake::CreateProcessor()
{
    return new (std::nothrow) EarthQuakeProcessor(GetRenderer());
}
