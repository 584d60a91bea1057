/*
 * Builds a feedback trail from two accumulator textures. Each frame draws the faded input into the
 * front one, blends warped copies of the back one, which holds the previous result, over it, and
 * swaps the two. The warp comes from texture coordinates rewritten on two vertex grids, with a
 * turn that depends on a smoothed frame step. The finished picture is either copied to the output
 * or handed on as the accumulator itself, so the result has to be asked for after the swap.
 */
#include "effects/builtin/TwirlFeedbackProcessor.h"

#include "effects/EffectGeometry.h"
#include "effects/ProcessorTools.h"
#include "gpu/drawing/Mapping.h"

#include <new>
#include <utility>

namespace {

constexpr int kGridCells = 30;

std::unique_ptr<GPU::GPUGrid> CreateWarpGrid(GPU::Renderer* renderer)
{
    // The one texture set has two components per vertex, which the indexing in Warp relies on. The
    // nothrow form covers the allocation alone, so the built grid is checked separately.
    std::unique_ptr<GPU::GPUGrid> grid(new (std::nothrow) GPU::GPUGrid(
        renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}), IntSize(kGridCells, kGridCells),
        Vector2(1, 1)));
    if (!GPU::IsSound(grid.get()))
        return nullptr;
    return grid;
}

// The texture coordinates of every vertex from its position on the built
// lattice (the stored position less the texel offset the grid follows).
void Warp(GPU::GPUGrid& grid, float growth, float turn)
{
    GPU::Mesh* mesh = grid.GetMesh();
    float* uv = mesh->GetTextureCoordinates(0);
    for (std::int32_t v = 0; v < mesh->vertexCount; ++v) {
        // Without the subtraction the texel offset would shift the lookup, and the feedback would
        // repeat that shift frame after frame.
        const Vector2 position(mesh->positions[3 * v] - grid.texelOffset.x,
                               mesh->positions[3 * v + 1] - grid.texelOffset.y);
        const Vector2 coordinate = TwirlTextureCoordinate(position, growth, turn);
        uv[2 * v] = coordinate.x;
        uv[2 * v + 1] = coordinate.y;
    }
    mesh->UpdateTextureCoordinates(0);
}

} // namespace

bool TwirlFeedbackProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    // No pass reads the accumulators' alpha: opaque ones can be handed on as
    // the picture, whose copy would be opaque.
    m_front = CreateWorkTarget(renderer, L"Blur accumulator", true);
    // Two targets are needed because a pass reads the previous picture while it writes the new
    // one.
    m_back = CreateWorkTarget(renderer, L"Blur accumulator", true);
    m_fadeSurface = CreateFullTargetSurface(renderer, true);
    m_copySurface = CreateFullTargetSurface(renderer, true);
    m_firstGrid = CreateWarpGrid(renderer);
    m_secondGrid = CreateWarpGrid(renderer);
    // Stop empties the front accumulator as well, so Process needs to test just that one.
    if (!m_front || !m_back || !m_fadeSurface || !m_copySurface || !m_firstGrid || !m_secondGrid) {
        Stop();
        return false;
    }
    // A starting value for the smoothing, which SetTime carries on from.
    m_smoothedStep = 0.04;
    m_time = startTime;
    // The back accumulator holds no picture yet, so the first frame must not read it.
    m_firstFrame = true;
    return true;
}

void TwirlFeedbackProcessor::Stop()
{
    m_front.reset();
    m_back.reset();
    m_fadeSurface.reset();
    m_copySurface.reset();
    m_firstGrid.reset();
    m_secondGrid.reset();
}

void TwirlFeedbackProcessor::SetTime(const double& time)
{
    // The raw step needs the previous time, so this comes before m_time is overwritten.
    m_smoothedStep = TwirlSmoothedStep(m_smoothedStep, time - m_time);
    m_time = time;
}

bool TwirlFeedbackProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                     int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_front)
        return false;
    const float turn = TwirlTurn(Parameter(1, parameterCount, parameters), m_smoothedStep);
    Warp(*m_firstGrid, 0.03f, turn);
    // The second copy grows slightly more and turns half as far, so the two drift apart as they
    // are fed back.
    Warp(*m_secondGrid, 0.031499997f, turn / 2);
    const TwirlBlend blend = TwirlBlendAt(Parameter(0, parameterCount, parameters));
    return DrawGuarded(renderer, L"Exception trapped doing TwirlFeedback", [&] {
        renderer->BeginSceneOnTexture(m_front.get());
        FilterForTarget(*m_fadeSurface, input, m_front.get());
        if (m_firstFrame) {
            m_firstFrame = false;
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
            m_fadeSurface->SetColor(GPU::Color(1, 1, 1, 1));
            DrawTexture(*m_fadeSurface, input);
        } else {
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorZero));
            // The fade scales the input first, and the next pass then keeps 1 - mix of it. With
            // fade 0.5 and mix 0.9 the frame is 0.05 of the input plus 0.9 of the warped previous
            // picture.
            m_fadeSurface->SetColor(GPU::Color(1, 1, 1, blend.fade));
            DrawTexture(*m_fadeSurface, input);
            renderer->SetBlending(
                GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
            m_firstGrid->SetColor(GPU::Color(1, 1, 1, blend.mix));
            m_firstGrid->SetTexture(0, m_back.get());
            m_firstGrid->Draw();
            // This pass adds light without dimming what is there, so at 0 it would change nothing
            // and is skipped.
            if (blend.burn > 0) {
                renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne));
                m_secondGrid->SetColor(GPU::Color(1, 1, 1, blend.burn));
                m_secondGrid->SetTexture(0, m_back.get());
                m_secondGrid->Draw();
            }
        }
        // The front accumulator stops being the target here, before the copy below reads it as a
        // texture.
        renderer->EndScene();

        // An element that reads Result takes the accumulator itself.
        if (!IsHandOnAllowed())
            CopyInScene(renderer, output, *m_copySurface, m_front.get());
        // Swapping after the copy makes the new picture the back one, for Result now and for the
        // next frame's feedback. An exception earlier in the drawing skips it, and the older
        // picture stays in place.
        std::swap(m_front, m_back);
        return true;
    });
}

GPU::Texture2D* TwirlFeedbackProcessor::Result(GPU::Texture2D* output)
{
    // Without accumulators, before a start or after a stop, the plain output is returned.
    return IsHandOnAllowed() && m_back ? m_back.get() : output;
}

Processor* TwirlFeedback::CreateProcessor()
{
    // A failed allocation gives null instead of an exception.
    return new (std::nothrow) TwirlFeedbackProcessor(GetRenderer());
}
