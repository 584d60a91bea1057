// "Motion Blur": a running blend of the past frames in an accumulator,
// shown with an optional burn that adds the accumulator and a quarter of the
// live picture once more. Parameters: "Blur level" (how little of each new
// frame enters) and "Burn".
//
// Each frame blends the input into the accumulator, then shows it. From GPU
// level 2 on one pixel shader shows it with both burns; below, or when that
// shader does not compile, the output is cleared and three fixed-function
// passes add the accumulator, its burn and the live burn. From level 2 the
// blend and the showing together are also a pointwise stage of the
// accumulator and the input, which an element may draw later with others:
// the pass that draws it writes the new accumulator as its second output
// into the other of two accumulators, which then takes the first's place,
// with the bytes the blend would have stored. Where no pass wrote it (the
// mix drawn stage by stage, or not shown), the next frame's SetTime draws
// the blend before the sources change.
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/ProcessorTools.h"
#include "gpu/display/PointwisePasses.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/targets/RenderTarget2D.h"

#include <memory>

class MotionBlurProcessor : public BuiltInProcessor {
public:
    explicit MotionBlurProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when the accumulator or a surface cannot be made. The next frame
    // fills the accumulator with its input.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    // Settles last frame's accumulator first.
    void SetTime(const double& time) override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    PointwiseOffer OfferPointwise(GPU::Renderer* renderer, int parameterCount, const float* parameters,
                                  GPU::Picture* inputs, GPU::PointwiseStage& stage) override;

    // The showing of the accumulator (a) with the live picture (b): the
    // shader's arithmetic, k.x the burn and k.y the live burn.
    static const GPU::PointwiseFunction kFunction;
    // The new accumulator of the old one (a) and the input (b), as the
    // 8-bit blend stores it, k.z the blend's 8-bit alpha.
    static const GPU::PointwiseFunction kAccumulate;
    // kFunction of kAccumulate's result: the frame's stage before the new
    // accumulator is written.
    static const GPU::PointwiseFunction kAccumulateAndShow;

private:
    GPU::RenderTarget2D* Current() const { return m_accumulators[m_current].get(); }
    // Last frame's new accumulator, offered: where its pass wrote it, it
    // takes the old one's place; where none did, the blend is drawn now.
    void SettleLastFrame();
    // The new picture blended into the accumulator (the first one whole).
    void Accumulate(GPU::Renderer* renderer, GPU::Texture2D* input, float blur);
    // The blend alone, with the given alpha, onto a cleared accumulator with `clear`.
    void AccumulateWith(GPU::Renderer* renderer, GPU::Texture2D* input, float a, bool clear);
    // The blend's alpha for a blur level; a negative level: 1, the first frame's.
    static float BlendAlpha(float blur);
    // The output from the accumulator and the input, by either route.
    void Show(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, float blur, float burn);

    std::unique_ptr<GPU::GPUSurface> m_mixSurface;
    std::unique_ptr<GPU::GPUSurface> m_showSurface;
    std::unique_ptr<GPU::GPUSurface> m_liveSurface;
    std::unique_ptr<GPU::GPUSurface> m_burnSurface;
    std::unique_ptr<GPU::RenderTarget2D> m_accumulators[2];
    int m_current = 0;
    // This frame's stage's accumulator, the input it blends and how much.
    GPU::PointwiseSideOutput m_next;
    GPU::Texture2D* m_nextInput = nullptr;
    float m_nextBlur = 0;
    bool m_nextPending = false;  // offered this frame, not yet settled
    // The shader route: the accumulator on stage 0, the input on stage 1.
    std::unique_ptr<GPU::GPUSurface> m_twoStageSurface;
    PixelShaderPass m_shaderPass;
    GPU::ShaderSlot m_burn = GPU::kNoSlot, m_liveBurn = GPU::kNoSlot;
    bool m_firstFrame = true;
};

class MotionBlur : public BuiltInEffect {
public:
    MotionBlur() : BuiltInEffect(L"Motion Blur", {{L"Blur level", 0.5f}, {L"Burn", 0.0f}}) {}
    Processor* CreateProcessor() override;
};
