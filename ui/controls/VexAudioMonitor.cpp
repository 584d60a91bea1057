/*
 * Paints the volume as red bars behind a skin picture. TakeReading passes the current volume, time
 * and width to the meter, which decides whether a repaint is due; Draw later reads the level back
 * from the meter.
 */
#include "ui/controls/VexAudioMonitor.h"

#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "core/system/TimeService.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexAudioMonitor, VexControl);

// Only the base's paint handler.
wxBEGIN_EVENT_TABLE(VexAudioMonitor, VexControl)
wxEND_EVENT_TABLE()

VexAudioMonitor::VexAudioMonitor()
    : m_levelBar(BitmapResourceService::GetInstance()->GetBitmap(Path(L"bitmap:skin/level-bar.png", true)))
{
}

void VexAudioMonitor::TakeReading()
{
    if (m_meter.Take(LevelMeter::ReadVolume(), TimeService::GetInstance()->GetTime(), GetClientSize().x))
        Refresh(false);
}

void VexAudioMonitor::Draw(wxDC& dc)
{
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, client.x, client.y);
    dc.SetBrush(wxBrush(wxColour(255, 0, 0, 255)));
    dc.SetPen(wxPen(*wxRED, 1));
    // The initial level of -1 gives no bars, so the first paint may come before any reading.
    const int bars = LevelMeter::BarCount(m_meter.GetLevel());
    // Bars start every 7 pixels from x = 4; the 21st starts at 144.
    for (int i = 0; i < bars; ++i)
        dc.DrawRectangle(4 + 7 * i, 1, 3, 11);
    // Drawn last and with its mask, so the bars show through its transparent parts.
    if (m_levelBar && m_levelBar->IsOk())
        dc.DrawBitmap(*m_levelBar, 0, 0, true);
}
