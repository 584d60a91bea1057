/*
 * Splits the picture into its three colour channels and adds them up again with red and blue moved
 * apart. Start makes one surface per channel, whose vertex colour masks the texture. Each frame
 * Process rewrites the corners of the red and blue surfaces, while green keeps the full target it
 * was made with, and sums the three draws in the output. A failed Start releases all three
 * surfaces, so Process need only test m_red.
 */
#include "effects/builtin/IrisationProcessor.h"

#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mapping.h"

#include <new>

namespace {

// Each surface shows one channel of its texture: the texture times its
// vertex colour.
const GPU::ColorOperation kTextureTimesColor(GPU::kColorModulate, GPU::kColorArgTexture, GPU::kColorArgCurrent, 0);

// A texel (0.8, 0.5, 0.2) times the red surface's colour (1, 0, 0) leaves (0.8, 0, 0). Null when
// the surface cannot be made, which the caller has to check.
std::unique_ptr<GPU::GPUSurface> ChannelSurface(GPU::Renderer* renderer, const GPU::Color& color)
{
    std::unique_ptr<GPU::GPUSurface> surface = CreateFullTargetSurface(renderer, true);
    if (surface) {
        surface->SetColor(color);
        surface->GetMapping()->SetColorOperation(0, kTextureTimesColor);
    }
    return surface;
}

// Raw corners: the draw adds the texel offset once.
void WriteSurfaceCorners(GPU::GPUSurface& surface, const QuadCorners& corners)
{
    GPU::Mesh* mesh = surface.GetMesh();
    for (std::size_t v = 0; v < corners.size(); ++v) {
        // Positions are three floats per vertex: corner 2 goes to elements 6 and 7, and its depth
        // in element 8 stays as it was.
        mesh->positions[3 * v] = corners[v].x;
        mesh->positions[3 * v + 1] = corners[v].y;
    }
    mesh->UpdatePositions();
    surface.MarkTexelOffsetApplied(Vector2(0, 0));
}

} // namespace

bool IrisationProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_red = ChannelSurface(renderer, GPU::Color(1, 0, 0, 1));
    m_green = ChannelSurface(renderer, GPU::Color(0, 1, 0, 1));
    m_blue = ChannelSurface(renderer, GPU::Color(0, 0, 1, 1));
    if (!m_red || !m_green || !m_blue) {
        Stop();
        return false;
    }
    return true;
}

void IrisationProcessor::Stop()
{
    m_red.reset();
    m_green.reset();
    m_blue.reset();
}

bool IrisationProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                 int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_red)
        return false;
    const Vector2 d = IrisationShift(Parameter(0, parameterCount, parameters), Parameter(1, parameterCount, parameters));
    return DrawGuarded(renderer, L"Exception trapped doing Irisation", [&] {
        renderer->BeginSceneOnTexture(output);
        // The passes below only add, so the sum has to start from zero or the old output would
        // remain in it.
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        // Without a shift the channels add up to the input again: (0.8, 0, 0) + (0, 0.5, 0) + (0,
        // 0, 0.2) = (0.8, 0.5, 0.2).
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
        WriteSurfaceCorners(*m_red, ShiftedSurfaceCorners(d));
        WriteSurfaceCorners(*m_blue, ShiftedSurfaceCorners(Vector2(-d.x, -d.y)));
        DrawTexture(*m_red, input);
        DrawTexture(*m_green, input);
        DrawTexture(*m_blue, input);
        renderer->EndScene();
        return true;
    });
}

Processor* Irisation::CreateProcessor()
{
    return new (std::nothrow) IrisationProcessor(GetRenderer());
}
