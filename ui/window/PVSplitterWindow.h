// The main window's splitter: its sash is a flat band in the splitter's
// background colour instead of the toolkit's raised look. Dragging and the
// hit area are the standard splitter's.
#pragma once

#include <wx/splitter.h>

class PVSplitterWindow : public wxSplitterWindow {
public:
    PVSplitterWindow() = default;

    // A 4-pixel band at the sash position over the whole client height (a
    // vertical split) or width; nothing while the window is not split.
    void DrawSash(wxDC& dc) override;

    static constexpr int kSashBand = 4;

private:
    wxDECLARE_DYNAMIC_CLASS(PVSplitterWindow);
};
