// "Comic": the output is a comic page of five white-framed panels on black.
// One panel at a time shows the live input; at a steady rate, or on the
// beat, it freezes on its last frame and the next panel goes live.
// Parameters: "BPM Sync Off/On" (above 0.5 the panels follow the beat) and
// "Speed" (the period, 30 Speed² seconds, or as many beats rounded).
#pragma once

#include "effects/builtin/BuiltInEffect.h"
#include "effects/builtin/ComicPage.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/targets/RenderTarget2D.h"

#include <cstdint>
#include <memory>

class ComicProcessor : public BuiltInProcessor {
public:
    static constexpr int kPanelCount = 5;

    explicit ComicProcessor(GPU::Renderer* renderer) : BuiltInProcessor(renderer) {}

    // False when the page, the accumulator or the surface cannot be made.
    // The first frame fills every panel.
    bool Start(GPU::Renderer* renderer, const double& startTime) override;
    void Stop() override;
    bool Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                 const float* parameters) override;

private:
    // Counts a beat on each rising edge of the tempo's beat flag.
    void CountBeat();
    bool SwitchDue(bool beatMode, double period) const;

    double m_lastSwitchTime = 0;
    std::int32_t m_beatCount = 0;
    std::int32_t m_beatCountAtLastSwitch = 0;
    bool m_beatSeen = false;
    bool m_firstFrame = true;
    int m_livePanel = 0;
    std::unique_ptr<BlackComicPage2> m_page;
    // Keeps the page between frames, so that only the live panel is redrawn.
    std::unique_ptr<GPU::RenderTarget2D> m_accumulator;
    std::unique_ptr<GPU::GPUSurface> m_surface;
};

class Comic : public BuiltInEffect {
public:
    Comic() : BuiltInEffect(L"Comic", {{L"BPM Sync Off/On", 0.0f}, {L"Speed", 0.2f}}) {}
    Processor* CreateProcessor() override;
};
