/*
 * Draws the input as four quads whose corners follow from a movable point. Start makes the quads
 * on one shared mapping, and Process sets the input there, then writes new positions into each
 * quad and draws it. Process leaves the texture coordinates alone, so only the positions change
 * from frame to frame.
 */
#include "effects/builtin/MirrorProcessor.h"

#include "effects/ProcessorTools.h"

#include <new>

bool MirrorProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_mapping = CreateOneStageMapping(renderer);
    // Process indexes one quad for each of the four entries MirrorQuads returns, so this count has
    // to match.
    if (!m_mapping || !CreateQuads(renderer, m_mapping.get(), false, 4, m_quads)) {
        Stop();
        return false;
    }
    return true;
}

void MirrorProcessor::Stop()
{
    m_quads.clear();
    m_mapping.reset();
}

bool MirrorProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                              int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || m_quads.empty())
        return false;
    const std::array<QuadCorners, 4> quads =
        MirrorQuads(Parameter(0, parameterCount, parameters), Parameter(1, parameterCount, parameters));
    return DrawGuarded(renderer, L"Exception trapped doing mirror", [&] {
        renderer->BeginSceneOnTexture(output);
        // Nothing clears the output first: the four quads together have to cover it.
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_mapping->SetTexture(0, input);
        // The offset depends on the output's size, so it is taken anew for each frame.
        const Vector2 offset = renderer->GetTexelOffset(output->size);
        for (std::size_t q = 0; q < quads.size(); ++q) {
            WriteCorners(*m_quads[q], quads[q], offset);
            m_quads[q]->Draw();
        }
        renderer->EndScene();
        return true;
    });
}

Processor* Mirror::CreateProcessor()
{
    return new (std::nothrow) MirrorProcessor(GetRenderer());
}
