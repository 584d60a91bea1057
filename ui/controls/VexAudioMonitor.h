// The main window's level meter ("ID_AUDIO_MONITOR"): red bars for the
// audio analyser's volume under the skin's level-bar picture. The window's
// tick offers it a reading; it takes at most 20 a second and repaints only
// when the level moved by more than two pixels (ui/controls/LevelMeter.h).
//
// Contract: user-interface thread only. The level-bar picture is the bitmap
// cache's, taken at construction; without it the bars show alone.
#pragma once

#include "ui/controls/LevelMeter.h"
#include "ui/VexControl.h"

class VexAudioMonitor : public VexControl {
public:
    VexAudioMonitor();

    // On every tick of the main window: reads "audio:0:volume" (0 without
    // it) and, only when the level moved, has the meter's own rectangle
    // repainted with the window's next paint; it forces no paint and no
    // round trip to the display, which would hold up the tick.
    void TakeReading();
    // The volume shown; -1 before the first reading.
    float GetLevel() const { return m_meter.GetLevel(); }

    void Draw(wxDC& dc) override;

private:
    LevelMeter m_meter;
    wxBitmap* m_levelBar = nullptr;  // the cache's, not owned

    wxDECLARE_DYNAMIC_CLASS(VexAudioMonitor);
    wxDECLARE_EVENT_TABLE();
};
