// The transparency transitions: a cross-fade of the two pictures whose
// weights follow the fader position in a straight line or along an
// exponential curve. They have no GPU objects of their own.
#pragma once

#include "effects/transitions/TransitionEffect.h"

enum TransparencyKind : std::int32_t {
    TransparencyLinear = 0,
    TransparencyExponential = 1,
    TransparencySmoothExponential = 2,
};

class TransparencyTransitionEffect : public TransitionEffect {
public:
    // Named and levelled by its kind: "Linear Transparency" from level 0,
    // the two exponential ones from level 2.
    explicit TransparencyTransitionEffect(std::int32_t kind);

    // The cross-fade with the kind's weights, as Render draws it.
    bool OfferPointwise(float position, GPU::PointwiseStage& stage) override;
    bool Render(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a, GPU::Texture2D* b,
                float position, Vector2 from, Vector2 to) override;
    bool CreateGPUResources(GPU::Renderer*) override { return true; }
    void ReleaseGPUResources() override {}

    // The weights of A and B at position x, in single precision.
    static void ComputeWeights(std::int32_t kind, float x, float& weightA, float& weightB);

    std::int32_t GetKind() const { return m_kind; }

private:
    std::int32_t m_kind;
};
