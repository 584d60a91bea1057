// "EarthQuake": at random instants the input is shifted and shrunk by a
// random amount for a third of the interval between jolts, over black.
// Parameters: "EarthQuake" (the jolt strength) and "Update Speed" (how
// often it jolts).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/builtin/SurfaceGeometry.h"
#include "gpu/shapes/GPUSurface.h"

#include <memory>

struct EarthQuakeJolt {
    float x, y, size;
};

// A jolt of that strength from three numbers of 0..32767.
EarthQuakeJolt MakeEarthQuakeJolt(float strength, int r1, int r2, int r3);
// The corners of the picture: jolted while `jolted`, else the full target.
SurfaceCorners EarthQuakeCorners(const EarthQuakeJolt& jolt, bool jolted);

class EarthQuakeProcessor : public BuiltInProcessor {
public:
    explicit EarthQuakeProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when the surface cannot be made. The first frame jolts.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    std::unique_ptr<GPU::GPUSurface> m_surface;
    double m_lastJoltTime = -1;
    EarthQuakeJolt m_jolt{0, 0, 2};
};

class EarthQuake : public BuiltInEffect {
public:
    EarthQuake() : BuiltInEffect(L"EarthQuake", {{L"EarthQuake", 0.5f}, {L"Update Speed", 0.5f}}) {}
    Processor* CreateProcessor() override;
};
