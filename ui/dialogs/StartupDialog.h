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
    // application's GUI font. A click on a choice's text chooses as its
    // button does.
    void Init();

    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnLast(wxCommandEvent& event);

private:
    // A released click, on a text or on the dialog around the texts (a GTK
    // text has no window of its own, so the dialog often gets its clicks).
    void OnClickText(wxMouseEvent& event);

    wxDECLARE_DYNAMIC_CLASS(StartupDialog);
    wxDECLARE_EVENT_TABLE();
};
