/*
 * Draws a fan of triangles about the centre of the output, each showing a piece of the input, and
 * turns the fan a little further with each frame. Start makes a pool of quads that share one
 * mapping, so setting the input on that mapping once serves the whole fan. Process rewrites and
 * draws only as many quads as there are sectors.
 */
#include "effects/builtin/KaleidoProcessor.h"

#include "effects/ProcessorTools.h"

#include <new>

bool KaleidoProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_mapping = CreateOneStageMapping(renderer);
    if (!m_mapping || !CreateQuads(renderer, m_mapping.get(), false, kQuadCount, m_quads)) {
        Stop();
        return false;
    }
    m_time = startTime;
    return true;
}

void KaleidoProcessor::Stop()
{
    // The quads were made with a pointer to the mapping, so they go first.
    m_quads.clear();
    m_mapping.reset();
}

bool KaleidoProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                               int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || m_quads.empty())
        return false;
    const float speed = Parameter(0, parameterCount, parameters);
    const int sectors = KaleidoSectorCount(Parameter(1, parameterCount, parameters));
    // The speed is squared: at 0.5 a step of 0.04 turns the fan by 0.04 * 10 * 0.25 = 0.1 radians.
    // A frame refused above does not turn it.
    m_angle += static_cast<float>(m_step * 10 * speed * speed);
    return DrawGuarded(renderer, L"Exception trapped doing Kaleido", [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_mapping->SetTexture(0, input);
        const Vector2 offset = renderer->GetTexelOffset(output->size);
        for (int i = 0; i < sectors; ++i) {
            const KaleidoSector sector = KaleidoSectorAt(i, sectors, m_angle);
            // The sector count must not exceed the pool's kQuadCount, as this index is not
            // checked.
            GPU::Quad& quad = *m_quads[static_cast<std::size_t>(i)];
            // The first and last corners both lie at the centre, which reduces the quad to the
            // triangle of centre, p and q.
            WriteCorners(quad, {Vector2(0, 0), sector.p, sector.q, Vector2(0, 0)}, offset);
            WriteTextureCorners(quad, sector.texture);
            quad.Draw();
        }
        renderer->EndScene();
        return true;
    });
}

Processor* Kaleido::CreateProcessor()
{
    return new (std::nothrow) KaleidoProcessor(GetRenderer());
}
