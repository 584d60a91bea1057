// "Larsen": video feedback. The previous output, shrunk and turned, is laid
// at 80 % opacity over the live input, so the picture repeats inwards.
// Parameters: "Size" (how much each generation shrinks) and "Rotation"
// (0.5 still, 0 or 1 a quarter turn either way per generation). Where the
// caller allows it, the feedback target itself is handed on as the picture.
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/builtin/SurfaceGeometry.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/targets/RenderTarget2D.h"

#include <memory>

// The overlay's corners: the full target scaled by 1 - size and turned by
// (rotation - 0.5) half turns.
SurfaceCorners LarsenOverlayCorners(float size, float rotation);

class LarsenSimpleProcessor : public BuiltInProcessor {
public:
    explicit LarsenSimpleProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when a target or a surface cannot be made. The next frame shows
    // its input.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;
    // With hand-on allowed, the target just drawn (no copy is drawn).
    GPU::Texture2D* Result(GPU::Texture2D* output) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_overlaySurface;
    std::unique_ptr<GPU::GPUSurface> m_copySurface;
    // The front target receives this frame; the back one holds the last.
    std::unique_ptr<GPU::RenderTarget2D> m_front;
    std::unique_ptr<GPU::RenderTarget2D> m_back;
    bool m_firstFrame = true;
};

class LarsenSimple : public BuiltInEffect {
public:
    LarsenSimple() : BuiltInEffect(L"Larsen", {{L"Size", 0.2f}, {L"Rotation", 0.5f}}) {}
    Processor* CreateProcessor() override;
};
