// The dialog that asks, at a start without a project file, how to begin: a
// new set, a set opened from a file, or the last set. Its windows come from
// the layout's "ID_STARTUPDIALOG"; each of its three buttons ends the modal
// loop with its own layout id ("ID_STARTUP_NEW", "ID_STARTUP_OPEN",
// "ID_STARTUP_LAST"), and the main window acts on that result.
//
// Contract: user-interface thread.
#pragma once

#include <wx/dialog.h>

class StartupDialog : public wxDialog {
public:
    StartupDialog() = default;

    // Shows "bitmap:skin/sidebar.jpg" in "ID_STARTUP_BITMAP" when it loads
    // (else the bitmap stays empty) and gives the four texts the
    // application's GUI font.
    void Init();

    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnLast(wxCommandEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(StartupDialog);
    wxDECLARE_EVENT_TABLE();
};
