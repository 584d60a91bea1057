// The About box: its content comes from the layout's "ID_ABOUT_DIALOG";
// Init dresses it from the skin (the side picture) and the GUI font.
//
// Contract: user-interface thread only; Init after the layout has loaded
// the dialog.
#pragma once

#include <wx/dialog.h>

class AboutDialog : public wxDialog {
public:
    AboutDialog() = default;

    // Shows "bitmap:skin/sidebar.jpg" in "ID_ABOUT_ICON" when it loads (else
    // the layout's picture stays) and gives "ID_ABOUT_LABEL_1" and
    // "ID_ABOUT_LABEL2" the application's GUI font.
    void Init();
};
