/*
 * Paints the sash as one filled rectangle while the window is split; the transparent pen keeps an
 * outline in another colour from appearing around it.
 */
#include "ui/window/PVSplitterWindow.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(PVSplitterWindow, wxSplitterWindow);

void PVSplitterWindow::DrawSash(wxDC& dc)
{
    if (!IsSplit())
        return;
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxSize client = GetClientSize();
    if (GetSplitMode() == wxSPLIT_VERTICAL)
        dc.DrawRectangle(GetSashPosition(), 0, kSashBand, client.y);
    else
        dc.DrawRectangle(0, GetSashPosition(), client.x, kSashBand);
}
