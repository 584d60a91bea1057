/*
 * Fills the output with three bands of small textured quads, each band with its own running scroll
 * offset. Drawing turns the speed parameter into a velocity, moves the offsets by velocity times
 * frame step, and asks the layout helpers for the bands and their direction. The quads are built
 * once at the start and share one mapping; their corners are rewritten before they are drawn.
 */
#include "effects/builtin/SplitScrollingProcessor.h"

#include "effects/ProcessorTools.h"

#include <new>

bool SplitScrollingProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_mapping = CreateOneStageMapping(renderer);
    if (!m_mapping || !CreateQuads(renderer, m_mapping.get(), false, kRows * kTilesPerRow, m_tiles)) {
        Stop();
        return false;
    }
    m_offsets = {0, 0, 0};
    m_time = startTime;
    return true;
}

void SplitScrollingProcessor::Stop()
{
    // The quads go first because they were created with a raw pointer to the mapping.
    m_tiles.clear();
    m_mapping.reset();
}

bool SplitScrollingProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                      int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || m_tiles.empty())
        return false;
    const float h = SplitScrollingSpeed(Parameter(0, parameterCount, parameters));
    const float mode = Parameter(1, parameterCount, parameters);
    // Cubing keeps the sign, so the direction survives, and flattens the response near zero: 0.5
    // gives 0.125 and -0.5 gives -0.125.
    const float v = h * h * h;
    // The second band runs against the first at equal speed, and the third runs with the first at
    // one and a half times its speed.
    m_offsets[0] += static_cast<float>(v * m_step);
    m_offsets[1] -= static_cast<float>(v * m_step);
    m_offsets[2] += static_cast<float>(1.5 * v * m_step);
    const std::array<ScrollBand, 3> bands = SplitScrollingBands(mode);
    const bool vertical = SplitScrollingVertical(mode);
    return DrawGuarded(renderer, L"Exception trapped doing SplitScrolling", [&] {
        renderer->BeginSceneOnTexture(output);
        // Places that no tile covers stay transparent black.
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_mapping->SetTexture(0, input);
        const Vector2 offset = renderer->GetTexelOffset(output->size);
        for (std::size_t i = 0; i < bands.size(); ++i)
            for (int k = 0; k < bands[i].tiles; ++k) {
                // Band 2, tile 3 is quad 23. A band with more than kTilesPerRow tiles would run
                // into the quads of the next.
                GPU::Quad& tile = *m_tiles[i * kTilesPerRow + static_cast<std::size_t>(k)];
                WriteCorners(tile, SplitScrollingTile(bands[i], m_offsets[i], k, vertical), offset);
                tile.Draw();
            }
        renderer->EndScene();
        return true;
    });
}

Processor* SplitScrolling::CreateProcessor()
{
    return new (std::nothrow) SplitScrollingProcessor(GetRenderer());
}
