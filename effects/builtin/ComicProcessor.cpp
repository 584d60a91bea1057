/*
 * Draws the comic page into an accumulator that lives across frames, then copies it whole to the
 * output. Process redraws the live panel in every frame it draws, and the others keep their pixels
 * because the accumulator is cleared only on the first frame. Start sets up the page, targets and
 * switch counters, and Stop drops the GPU objects.
 */
#include "effects/builtin/ComicProcessor.h"

#include "control/TempoService.h"
#include "effects/ProcessorTools.h"

#include <cmath>
#include <new>

bool ComicProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_page.reset(new (std::nothrow) BlackComicPage2);
    if (!m_page || !m_page->CreateGPUResources(renderer)) {
        // Stop also clears a page that was only partly created, which the page itself leaves to
        // its caller.
        Stop();
        return false;
    }
    m_accumulator = CreateWorkTarget(renderer, L"Blur accumulator");
    m_surface = CreateFullTargetSurface(renderer, false);
    if (!m_accumulator || !m_surface) {
        Stop();
        return false;
    }
    m_lastSwitchTime = startTime;
    m_beatCount = 0;
    m_beatCountAtLastSwitch = 0;
    m_beatSeen = false;
    m_livePanel = 0;
    m_firstFrame = true;
    return true;
}

void ComicProcessor::Stop()
{
    if (m_page)
        m_page->ReleaseGPUResources();
    m_page.reset();
    m_surface.reset();
    m_accumulator.reset();
}

// The flag may stay up for several frames, so m_beatSeen blocks further counting until it drops:
// the sequence 0, 1, 1, 0, 1 counts two beats.
void ComicProcessor::CountBeat()
{
    const bool beat = TempoService::GetInstance()->IsBeat();
    if (m_beatSeen) {
        if (!beat)
            m_beatSeen = false;
    } else if (beat) {
        ++m_beatCount;
        m_beatSeen = true;
    }
}

// Both comparisons are strict. At the default Speed of 0.2 the period is 30 x 0.04 = 1.2: by time,
// the switch comes once more than 1.2 seconds have passed; by beat, 1.2 rounds to 1 and the switch
// comes with the second beat counted.
bool ComicProcessor::SwitchDue(bool beatMode, double period) const
{
    if (beatMode)
        return m_beatCount - m_beatCountAtLastSwitch > std::floor(period + 0.5);
    return m_time - m_lastSwitchTime > period;
}

bool ComicProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                             int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_page)
        return false;
    const bool beatMode = parameterCount >= 1 && Parameter(0, parameterCount, parameters) > 0.5f;
    double period = 1;
    if (parameterCount >= 2) {
        const double speed = Parameter(1, parameterCount, parameters);
        period = 30 * speed * speed;
    }
    CountBeat();
    return DrawGuarded(renderer, L"Exception trapped doing Comic", [&] {
        renderer->BeginSceneOnTexture(m_accumulator.get());
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->Enable(GPU::kStateAlphaBlending, false);
        if (m_firstFrame) {
            m_firstFrame = false;
            m_page->DrawBackground();
            for (int panel = 0; panel < kPanelCount; ++panel)
                m_page->DrawInArea(panel, input);
        } else if (SwitchDue(beatMode, period)) {
            // Restarts from the current time instead of adding a period, so a long pause leads to
            // one switch and not to a burst of them.
            m_lastSwitchTime = m_time;
            m_beatCountAtLastSwitch = m_beatCount;
            // The panel that was live keeps this frame.
            m_page->DrawInArea(m_livePanel, input);
            // Wraps round, so panel 4 is followed by panel 0.
            m_livePanel = (m_livePanel + 1) % kPanelCount;
            m_page->DrawInArea(m_livePanel, input);
        } else {
            m_page->DrawInArea(m_livePanel, input);
        }
        renderer->EndScene();

        // The accumulator's scene has ended by now, so it can serve as the texture for this one.
        renderer->BeginSceneOnTexture(output);
        DrawTexture(*m_surface, m_accumulator.get());
        m_page->EndDraw();
        renderer->EndScene();
        return true;
    });
}

Processor* Comic::CreateProcessor()
{
    return new (std::nothrow) ComicProcessor(GetRenderer());
}
