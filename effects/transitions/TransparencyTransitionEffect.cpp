/*
 * Blends two pictures with weights computed from the fader position. The kind selects a row of a
 * constant table, which gives the name and GPU level at construction and the curve's steepness at
 * each draw. Render and the pointwise offer share one weight function, so both use the same mix.
 */
#include "effects/transitions/TransparencyTransitionEffect.h"

#include <cmath>

namespace {

struct KindTable {
    const wchar_t* name;
    std::int32_t requiredLevel;
    // The exponential curves' steepness; 0 for the straight line.
    float steepness;
};

const KindTable kKinds[] = {
    {L"Linear Transparency", 0, 0.0f},
    {L"Exponential Transparency", 2, 5.0f},
    {L"Smooth Exponential Transparency", 2, 3.0f},
};

const KindTable& Kind(std::int32_t kind)
{
    // Rows stand in enum order; a kind outside 0..2 gets the linear row.
    return kKinds[kind >= 0 && kind <= TransparencySmoothExponential ? kind : TransparencyLinear];
}

} // namespace

TransparencyTransitionEffect::TransparencyTransitionEffect(std::int32_t kind)
    : TransitionEffect(TranslatedName(Kind(kind).name), Kind(kind).requiredLevel), m_kind(kind)
{
}

void TransparencyTransitionEffect::ComputeWeights(std::int32_t kind, float x, float& weightA, float& weightB)
{
    const float k = Kind(kind).steepness;
    if (k == 0.0f) {
        weightA = 1.0f - x;
        weightB = x;
        return;
    }
    // With steepness 5, x = 0.5 gives both weights 1 - exp(-2.5), about 0.918, so they add up to
    // more than 1; x = 0 gives A about 0.993 and B 0.
    weightA = 1.0f - std::exp(k * (x - 1.0f));
    weightB = 1.0f - std::exp(-k * x);
}

bool TransparencyTransitionEffect::OfferPointwise(float position, GPU::PointwiseStage& stage)
{
    float weightA = 0, weightB = 0;
    ComputeWeights(m_kind, position, weightA, weightB);
    return OfferCrossFade(weightA, weightB, stage);
}

bool TransparencyTransitionEffect::Render(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                                          GPU::Texture2D* b, float position, Vector2, Vector2)
{
    float weightA = 0, weightB = 0;
    ComputeWeights(m_kind, position, weightA, weightB);
    DrawCrossFade(renderer, output, a, b, weightA, weightB);
    return true;
}
