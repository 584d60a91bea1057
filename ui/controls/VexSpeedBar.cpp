/*
 * Paints a progress bar whose value is drawn as normal speed when it lies close to it. Draw takes
 * both the thumb picture and its place from GetShownValue, so the two agree, while m_value itself
 * stays as it was set.
 */
#include "ui/controls/VexSpeedBar.h"

#include "control/ControlVariable.h"
#include "ui/VexSkinPictures.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexSpeedBar, VexProgressBar);

VexSpeedBar::VexSpeedBar()
{
    if (VexSkinPictures* pictures = VexSkinPictures::GetInstance())
        pictures->LoadNormalSpeedThumb();
}

float VexSpeedBar::GetShownValue() const
{
    return SnapToNormalSpeed(m_value);
}

const wxBitmap& VexSpeedBar::GetShownThumb() const
{
    const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
    if (pictures && ShowsNormalSpeed(GetShownValue()))
        return pictures->GetNormalSpeedThumb();
    return GetThumb();
}

void VexSpeedBar::DrawOnTrack(wxDC& dc, const ThumbTravel& travel)
{
    const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
    // Without the track there is nothing to mark.
    if (!pictures || !pictures->GetProgressCentre().IsOk())
        return;
    const int x = SpeedMarkX(travel);
    dc.SetPen(*wxWHITE_PEN);
    // In a track picture 20 pixels high the line runs from row 2 towards row 17, clear of the
    // upper and lower edges.
    dc.DrawLine(x, 2, x, pictures->GetProgressCentre().GetHeight() - 3);
}

void VexSpeedBar::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    const wxBitmap& thumb = GetShownThumb();
    dc.DrawBitmap(Background(size, thumb), 0, 0, false);
    DrawThumb(dc, thumb, GetShownValue(), size.y);
}
