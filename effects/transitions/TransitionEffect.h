// The transitions family: the transition effects (transparency and masks) and
// their library. It uses the top of effects/ (Processor, ProcessorTools).

// A transition: draws the mix of two deck pictures into an output for a
// fader position from 0 to 1, combining them in one of six blend modes. The
// blenders of the mix drive it; the transparency and mask transitions
// implement it, and both draw through DrawCrossFade.
//
// Blend modes. A is the picture already in place (the destination), B the
// one drawn over it. Below GPU level 2 the modes are fixed-function blends;
// from level 2 each is a pixel shader of its own that gets both pictures and
// the two weights. The device clamps every result to 0..1.
//
// Shared resources. One process-wide set for all transitions (the surfaces,
// the intermediate target below level 2, the six blend shaders from level
// 2), made and deleted by the transition library only.
//
// Threads: everything runs on the render thread, except construction and
// the name, which the user-interface thread reads.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/GPUValues.h"

#include <cstdint>
#include <string>

namespace GPU {
struct PointwiseFunction;
struct PointwiseStage;
class Renderer;
class Texture2D;
} // namespace GPU

enum TransitionBlendMode : std::uint32_t {
    TransitionBlendNormal = 0,
    TransitionBlendAdd = 1,
    TransitionBlendMultiply = 2,
    TransitionBlendSubtract = 3,
    TransitionBlendMinimum = 4,
    TransitionBlendMaximum = 5,
};

class TransitionEffect {
public:
    static constexpr std::uint32_t kModeCount = 6;

    TransitionEffect(const std::wstring& name, std::int32_t requiredLevel);
    virtual ~TransitionEffect() = default;
    TransitionEffect(const TransitionEffect&) = delete;
    TransitionEffect& operator=(const TransitionEffect&) = delete;

    // Draws A and B mixed for the position into the output. The two vectors
    // travel with the call; no transition reads them. True when drawn.
    virtual bool Render(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a, GPU::Texture2D* b,
                        float position, Vector2 from, Vector2 to) = 0;
    // Instead of Render, for a blender that draws runs of pointwise stages
    // in one pass: the mix at the position as a stage over A and B, when
    // the transition's drawing is one (the shader cross-fade). False, and
    // nothing changed, otherwise: the blender calls Render.
    virtual bool OfferPointwise(float position, GPU::PointwiseStage& stage);
    // The blend for the next frames; a mode above 5 changes nothing.
    void SetBlendMode(std::uint32_t mode);
    virtual bool CreateGPUResources(GPU::Renderer* renderer) = 0;
    virtual void ReleaseGPUResources() = 0;

    // The weighted cross-fade: from level 2, factorA·A + factorB·(A ⊕ B);
    // below it (1 − weightB)·A + weightB·(A ⊕ B), weight A unused. A missing
    // picture is drawn as the shared black texture.
    void DrawCrossFade(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a, GPU::Texture2D* b,
                       float weightA, float weightB);
    // The cross-fade with those weights as a pointwise stage, from GPU
    // level 2 while the mode's shader works; false otherwise.
    bool OfferCrossFade(float weightA, float weightB, GPU::PointwiseStage& stage) const;
    // Each mode's shader arithmetic as a stage's function (a: A, b: B,
    // k.x and k.y the weights).
    static const GPU::PointwiseFunction kCrossFadeFunctions[kModeCount];

    // The shared resources of the renderer's GPU level. False when a surface
    // or the intermediate target could not be made; a blend shader that does
    // not compile is not a failure (its mode then draws without a shader).
    static bool CreateSharedResources(GPU::Renderer* renderer);
    // Deletes what CreateSharedResources made; a second call does nothing.
    static void ReleaseSharedResources();

    const wchar_t* GetName() const { return m_name.c_str(); }
    std::int32_t GetRequiredLevel() const { return m_requiredLevel; }
    const GPU::Blending& GetBlending() const { return m_blending; }
    // The mode last set, or -1 before any.
    std::int32_t GetBlendMode() const { return m_mode; }

protected:
    // A display name through the current locale's translation while a
    // locale is set, unchanged otherwise.
    static std::wstring TranslatedName(const wchar_t* name);

    float m_lastPosition = 0;

private:
    void DrawShaderCrossFade(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                             GPU::Texture2D* b, float weightA, float weightB);
    void DrawFixedCrossFade(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                            GPU::Texture2D* b, float weightB);

    std::wstring m_name;
    std::int32_t m_requiredLevel;
    GPU::Blending m_blending;
    // The shader pair is taken from the shared set by this number when a
    // frame is drawn, so a set made again at an engine restart is followed.
    std::int32_t m_mode = -1;
};
