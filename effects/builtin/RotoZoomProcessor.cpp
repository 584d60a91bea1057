/*
 * Draws two turned grids of textured quads over each other, the second half a zoom period away
 * from the first. Starting builds both sets of quads at their largest size around one shared
 * mapping, so setting the input on that mapping once serves both grids. Drawing first advances
 * angle and phase by the frame step, then rewrites the corners of the quads it needs.
 */
#include "effects/builtin/RotoZoomProcessor.h"

#include "effects/ProcessorTools.h"

#include <cmath>
#include <new>

bool RotoZoomProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_mapping = CreateOneStageMapping(renderer);
    const std::size_t count = kMaxTiles * kMaxTiles;
    if (!m_mapping || !CreateQuads(renderer, m_mapping.get(), true, count, m_first) ||
        !CreateQuads(renderer, m_mapping.get(), true, count, m_second)) {
        // A failure may leave one set of quads built; Stop drops it, so the empty check in Process
        // holds.
        Stop();
        return false;
    }
    // The second grid fades in through its vertex alpha.
    m_mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    m_angle = 0;
    m_phase = 0;
    m_time = startTime;
    return true;
}

void RotoZoomProcessor::Stop()
{
    // The quads were created with a raw pointer to the mapping, so they go before it.
    m_first.clear();
    m_second.clear();
    m_mapping.reset();
}

void RotoZoomProcessor::DrawGrid(std::vector<std::unique_ptr<GPU::Quad>>& tiles, float phase, Vector2 offset,
                                 float alpha)
{
    const TileGrid grid = RotoZoomGrid(phase);
    for (int j = 0; j < grid.count; ++j)
        for (int i = 0; i < grid.count; ++i) {
            // The row stride is kMaxTiles whatever the current grid size: tile (3, 2) is quad 43.
            // The grid count must therefore not exceed kMaxTiles.
            GPU::Quad& tile = *tiles[static_cast<std::size_t>(kMaxTiles * j + i)];
            WriteCorners(tile, TurnedCorners(TileCorners(grid, i, j), m_angle), offset);
            // A negative alpha means leave the quad's colour alone; the first grid passes -1
            // because its blending ignores source alpha.
            if (alpha >= 0)
                tile.SetColor(GPU::Color(0, 0, 0, alpha));
            tile.Draw();
        }
}

bool RotoZoomProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || m_first.empty())
        return false;
    m_angle = RotoZoomAngle(m_angle, Parameter(0, parameterCount, parameters), m_step);
    m_phase = RotoZoomPhase(m_phase, Parameter(1, parameterCount, parameters), m_step);
    return DrawGuarded(renderer, L"Exception trapped doing RotoZoom", [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_mapping->SetTexture(0, input);
        const Vector2 offset = renderer->GetTexelOffset(output->size);
        DrawGrid(m_first, m_phase, offset, -1);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
        // The wrap keeps the shifted phase below 1: 0.7 becomes 0.2. This grid has to be drawn
        // second, as it blends over what the first one left.
        DrawGrid(m_second, std::fmod(m_phase + 0.5f, 1.0f), offset, RotoZoomSecondAlpha(m_phase));
        renderer->EndScene();
        return true;
    });
}

Processor* RotoZoom::CreateProcessor()
{
    return new (std::nothrow) RotoZoomProcessor(GetRenderer());
}
