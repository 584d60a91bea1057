/*
 * Sends the user interface's messages and file choosers to the installed implementation, or to
 * wxWidgets' own boxes while none is installed. WxDialogs holds a message, answers it unseen or
 * shows it. The hold flag and the list of held boxes are shared state: MessageBox fills the list,
 * and switching the hold off empties it through the event loop.
 */
#include "ui/Dialogs.h"

#include "core/Trace.h"
#include "ui/shell/UnattendedRun.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <vector>

Dialogs& Dialogs::Current()
{
    static WxDialogs toolkit;
    Dialogs* installed = Get();
    return installed ? *installed : toolkit;
}

namespace {

struct HeldMessage {
    wxString message, caption;
    long style;
};

bool s_holding = false;
std::vector<HeldMessage> s_held;

} // namespace

void WxDialogs::HoldMessages(bool hold)
{
    s_holding = hold;
    if (hold || s_held.empty() || !wxTheApp)
        return;
    // Shown from the event loop, not from inside the caller's work.
    wxTheApp->CallAfter([] {
        // The list is moved out first because MessageBox appends to s_held if holding is on again
        // by now, which would break a loop running over it.
        std::vector<HeldMessage> held = std::move(s_held);
        s_held.clear();
        for (const HeldMessage& box : held)
            Dialogs::Current().MessageBox(box.message, box.caption, box.style, nullptr);
    });
}

bool WxDialogs::AreMessagesHeld()
{
    return s_holding;
}

int WxDialogs::MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    // A question is shown even while holding, as its caller needs a real answer: wxOK |
    // wxICON_ERROR is held, wxYES_NO is not.
    if (s_holding && !(style & (wxYES_NO | wxCANCEL)) && !UnattendedRun::IsUnattended()) {
        TraceLog(L"Message box \"%ls\", shown once the output leaves full screen: %ls", caption.ToStdWstring(),
                 message.ToStdWstring());
        s_held.push_back({message, caption, style});
        return wxOK;
    }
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
