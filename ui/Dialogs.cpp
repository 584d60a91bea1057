#include "ui/Dialogs.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

Dialogs& Dialogs::Current()
{
    static WxDialogs toolkit;
    Dialogs* installed = Get();
    return installed ? *installed : toolkit;
}

int WxDialogs::MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    return wxMessageBox(message, caption, style, parent);
}

wxString WxDialogs::ChooseFile(wxWindow* parent, const wxString& message, const wxString& folder,
                               const wxString& file, const wxString& wildcard, long style)
{
    wxFileDialog dialog(parent, message, folder, file, wildcard, style);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return dialog.GetPath();
}
