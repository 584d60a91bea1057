// A deck's speed bar: a progress bar that shows values just around normal
// speed as normal speed (0.75), with the class-wide normal-speed thumb, and
// marks normal speed on its track with a white line.
//
// It paints through its own Draw and has no event table of its own: size,
// entry and leave are handled by the progress bar's.
//
// Contract: as VexProgressBar's.
#pragma once

#include "ui/controls/VexProgressBar.h"

class VexSpeedBar : public VexProgressBar {
public:
    // Loads the normal-speed thumb while it is missing.
    VexSpeedBar();

    // The value shown for the bar's value, and the thumb shown with it.
    float GetShownValue() const;
    const wxBitmap& GetShownThumb() const;

    void Draw(wxDC& dc) override;

protected:
    void DrawOnTrack(wxDC& dc, const ThumbTravel& travel) override;

private:
    wxDECLARE_DYNAMIC_CLASS(VexSpeedBar);
};
