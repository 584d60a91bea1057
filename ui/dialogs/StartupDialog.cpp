#include "ui/dialogs/StartupDialog.h"

#include "core/files/Path.h"
#include "ui/PVApplication.h"
#include "ui/VexSkinPictures.h"

#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(StartupDialog, wxDialog);

wxBEGIN_EVENT_TABLE(StartupDialog, wxDialog)
    EVT_BUTTON(XRCID("ID_STARTUP_NEW"), StartupDialog::OnNew)
    EVT_BUTTON(XRCID("ID_STARTUP_OPEN"), StartupDialog::OnOpen)
    EVT_BUTTON(XRCID("ID_STARTUP_LAST"), StartupDialog::OnLast)
wxEND_EVENT_TABLE()

void StartupDialog::Init()
{
    const wxBitmap sidebar = LoadSkinCopy(Path(L"bitmap:skin/sidebar.jpg", true));
    if (sidebar.IsOk())
        if (auto* bitmap = wxDynamicCast(FindWindow(XRCID("ID_STARTUP_BITMAP")), wxStaticBitmap))
            bitmap->SetBitmap(sidebar);
    PVApplication* application = PVApplication::GetInstance();
    if (!application)
        return;
    const wxFont font = application->GetGuiFont();
    for (const char* label : {"ID_STARTUP_LABEL", "ID_STARTUP_NEWLABEL", "ID_STARTUP_OPENLABEL", "ID_STARTUP_LASTLABEL"})
        if (wxWindow* window = FindWindow(XRCID(label)))
            window->SetFont(font);
}

void StartupDialog::OnNew(wxCommandEvent&)
{
    EndModal(XRCID("ID_STARTUP_NEW"));
}

void StartupDialog::OnOpen(wxCommandEvent&)
{
    EndModal(XRCID("ID_STARTUP_OPEN"));
}

void StartupDialog::OnLast(wxCommandEvent&)
{
    EndModal(XRCID("ID_STARTUP_LAST"));
}
