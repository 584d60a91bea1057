// The audio input's volume ("ID_VOLUME_SLIDER"): a progress bar that the user
// drags. A press or a drag puts the thumb's centre under the mouse through
// the progress bar's SetValue (so a change under a pixel is dropped), then
// sends a thumb-track scroll event with the shown value x 100, truncated.
// The channel is never marked: the value reaches the rest of the system
// only through the scroll events.
//
// Contract: as VexProgressBar's.
#pragma once

#include "ui/controls/VexProgressBar.h"

class PVVolumeSlider : public VexProgressBar {
public:
    PVVolumeSlider() = default;

private:
    void SetFromMouse(int x);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    bool m_dragging = false;

    wxDECLARE_DYNAMIC_CLASS(PVVolumeSlider);
    wxDECLARE_EVENT_TABLE();
};
