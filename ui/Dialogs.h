// The message boxes and file choosers of the user interface, behind one
// installable interface: the program shows wxWidgets' own (WxDialogs, used
// while nothing else is installed); tests install one that answers from a
// script and records what was asked, so that nothing ever waits on a box.
//
// Contract: user-interface thread only. Every call shows one modal box and
// returns the user's answer.
#pragma once

#include "core/Singleton.h"

#include <wx/string.h>

class wxWindow;

class Dialogs : public T_Installable<Dialogs> {
public:
    // The installed implementation, or the wxWidgets one when none is.
    static Dialogs& Current();

    // A message box (wxOK, wxYES_NO, wxICON_... styles); returns wxOK, wxYES,
    // wxNO or wxCANCEL as wxMessageBox does.
    virtual int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) = 0;

    // A file chooser (wxFD_OPEN or wxFD_SAVE styles); returns the chosen
    // path, empty when the user cancelled.
    virtual wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& folder,
                                const wxString& file, const wxString& wildcard, long style) = 0;
};

// wxWidgets' boxes; in an unattended run (UnattendedRun.h) none shows: a
// question is answered No, a message OK (and logged), a chooser cancelled.
//
// While the full-screen output covers the only monitor nothing may be drawn
// over it: a message (a box with OK alone) is then written to the log at
// once, answered OK, and shown once the output has left full screen.
class WxDialogs : public Dialogs {
public:
    // Holds messages while on, and shows the held ones, in order, soon
    // after it goes off.
    static void HoldMessages(bool hold);
    static bool AreMessagesHeld();

    int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) override;
    wxString ChooseFile(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& file,
                        const wxString& wildcard, long style) override;
};
