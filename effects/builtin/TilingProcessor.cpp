/*
 * Draws the input as a square grid of quads whose layout follows from one parameter. The quads for
 * the largest grid are built at the start around a shared mapping; drawing sets the input on it,
 * then places and draws as many as the current grid needs. No time step enters, so the same level
 * gives the same layout.
 */
#include "effects/builtin/TilingProcessor.h"

#include "effects/ProcessorTools.h"

#include <new>

bool TilingProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_mapping = CreateOneStageMapping(renderer);
    if (!m_mapping || !CreateQuads(renderer, m_mapping.get(), false, kMaxTiles * kMaxTiles, m_tiles)) {
        Stop();
        return false;
    }
    return true;
}

void TilingProcessor::Stop()
{
    // The quads were created with a raw pointer to the mapping, so they are dropped before it.
    m_tiles.clear();
    m_mapping.reset();
}

bool TilingProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                              int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || m_tiles.empty())
        return false;
    const TileGrid grid = TilingGrid(Parameter(0, parameterCount, parameters));
    return DrawGuarded(renderer, L"Exception trapped doing tiling", [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_mapping->SetTexture(0, input);
        const Vector2 offset = renderer->GetTexelOffset(output->size);
        for (int j = 0; j < grid.count; ++j)
            for (int i = 0; i < grid.count; ++i) {
                // Rows are kMaxTiles apart even in a smaller grid: tile (1, 2) is quad 41. A grid
                // count above kMaxTiles would index past the quads.
                GPU::Quad& tile = *m_tiles[static_cast<std::size_t>(kMaxTiles * j + i)];
                WriteCorners(tile, TileCorners(grid, i, j), offset);
                tile.Draw();
            }
        renderer->EndScene();
        return true;
    });
}

Processor* Tiling::CreateProcessor()
{
    return new (std::nothrow) TilingProcessor(GetRenderer());
}
