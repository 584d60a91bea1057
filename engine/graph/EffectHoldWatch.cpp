/*
 * Times one effect's passes and decides when they hold the output too long. FrameTook arms the
 * measuring of the next frame; Begin and End each wait for the renderer, so the difference of
 * their clock readings covers just the passes between them. End sums the time in the caller's
 * Record, whose run number ties it to the current stretch.
 */
#include "engine/graph/EffectHoldWatch.h"

#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "gpu/Renderer.h"

#include <algorithm>

void EffectHoldWatch::Enable(std::uint32_t periodMs)
{
    m_periodMs = periodMs;
    m_measuring = false;
}

void EffectHoldWatch::FrameTook(std::uint32_t ms)
{
    // At a period of 40 ms the limit is 200 ms; at 16 ms five periods make only 80, so the floor
    // of 150 ms applies.
    const bool farOver = m_periodMs > 0 && ms >= std::max(kFarOverPeriods * m_periodMs, kFarOverMs);
    // A frame back at its rate ends the stretch: holds before it do not add
    // up with later ones.
    if (farOver && !m_measuring)
        ++m_run;
    m_measuring = farOver;
}

std::uint32_t EffectHoldWatch::Begin(GPU::Renderer* renderer) const
{
    if (renderer)
        renderer->WaitForDrawing();
    return ReadSysMilliseconds();
}

bool EffectHoldWatch::End(GPU::Renderer* renderer, std::uint32_t begin, const std::wstring& effect,
                          const wchar_t* deck, Record& record) const
{
    if (renderer)
        renderer->WaitForDrawing();
    const std::uint32_t took = ReadSysMilliseconds() - begin;
    const std::uint32_t hold = std::max(kHoldPeriods * m_periodMs, kHoldMs);
    if (!record.firstDrawn) {
        record.firstDrawn = true;
        if (took >= hold) {
            record.named = true;
            TraceLog(L"The effect \"%ls\" of deck %ls took %u ms to draw its first picture, its program's building "
                     L"included, in a frame of %u ms",
                     effect, deck, took, m_periodMs);
        }
        return false;
    }
    // Sums from an earlier stretch are dropped before this frame is counted.
    if (record.run != m_run) {
        record.heldMs = 0;
        record.frames = 0;
        record.run = m_run;
    }
    if (took < hold) {
        record.heldMs = 0;
        record.frames = 0;
        return false;
    }
    record.heldMs += took;
    ++record.frames;
    if (!record.named) {
        record.named = true;
        TraceLog(L"The effect \"%ls\" of deck %ls holds the output: its passes took %u ms of a frame of %u ms",
                 effect, deck, took, m_periodMs);
    }
    // With passes of 400 ms in each frame the sum runs 400, 800, 1200, so the third frame switches
    // the effect off; exactly 1000 does not.
    if (record.heldMs <= kSwitchOffMs)
        return false;
    TraceLog(L"Switched off the effect \"%ls\" of deck %ls: its passes held the output for %u ms in %u frames; its "
             L"cell plays without it until the cell is given an effect again",
             effect, deck, record.heldMs, record.frames);
    return true;
}
