#include "ui/Dialogs.h"

#include "core/Trace.h"
#include "ui/shell/UnattendedRun.h"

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
    if (UnattendedRun::IsUnattended()) {
        // What nobody saw is kept in the log.
        TraceLog(L"Message box \"%ls\": %ls", caption.ToStdWstring(), message.ToStdWstring());
        return (style & wxYES_NO) ? wxNO : wxOK;
    }
    return wxMessageBox(message, caption, style, parent);
}

wxString WxDialogs::ChooseFile(wxWindow* parent, const wxString& message, const wxString& folder,
                               const wxString& file, const wxString& wildcard, long style)
{
    if (UnattendedRun::IsUnattended())
        return wxString();
    wxFileDialog dialog(parent, message, folder, file, wildcard, style);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return dialog.GetPath();
}
