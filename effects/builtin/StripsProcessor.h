// "Strips": four vertical strips of random width drift across the output,
// each showing the input in one of four ways. Parameters: "Speed", "Mode"
// (the input over black, negative strips, black strips over the input, or
// strips that enlarge the input more and more).
#pragma once

#include "effects/builtin/SteppedProcessor.h"
#include "effects/builtin/SurfaceGeometry.h"
#include "gpu/shapes/GPUSurface.h"

#include <array>
#include <memory>

// One strip's drift: it moves towards its target, then starts a new run
// from one side; its half width moves towards a target of its own.
struct StripMotion {
    float position, target, halfWidth, targetHalfWidth, speed;
};

// The speed factor of the "Speed" parameter: linear up to 0.8, then
// steeply rising to 8.8 at 1.
float StripsSpeedFactor(float speed);
// Moves the strip on by `distance` (speed × 5 × factor × step); a strip on
// its target, or a half width on its own, draws a new one from Rand15.
void MoveStrip(StripMotion& strip, float distance);
// The strip's corners, and the texture coordinates that show the matching
// slice of the input in place (zoom 1) or enlarged by 1 / zoom about the
// centre.
SurfaceCorners StripCorners(const StripMotion& strip);
SurfaceCorners StripCoordinates(const StripMotion& strip, float zoom);

class StripsProcessor : public SteppedProcessor {
public:
    static constexpr int kStripCount = 4;

    explicit StripsProcessor(GPU::Renderer* renderer) : SteppedProcessor(renderer) {}

    // False when a surface cannot be made. The strips get random places,
    // widths and targets from Rand15.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_backgroundSurface;
    std::array<std::unique_ptr<GPU::GPUSurface>, kStripCount> m_stripSurfaces;
    std::array<StripMotion, kStripCount> m_strips{};
};

class Strips : public BuiltInEffect {
public:
    Strips() : BuiltInEffect(L"Strips", {{L"Speed", 0.2f}, {L"Mode", 0.0f}}) {}
    Processor* CreateProcessor() override;
};
