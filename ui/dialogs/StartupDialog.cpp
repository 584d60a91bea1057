/*
 * Fills the start-up dialog's texts and picture and turns a click on one of the three choices into
 * the modal result. The event table serves the buttons, while Init binds OnClickText to the dialog
 * and to each label for the texts. Both ways end in EndModal with the button's id, so the caller
 * sees no difference. Init finds its windows by id, so the layout must be loaded first.
 */
#include "ui/dialogs/StartupDialog.h"

#include "core/files/Path.h"
#include "ui/PVApplication.h"
#include "ui/VexSkinPictures.h"

#include <wx/cursor.h>
#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(StartupDialog, wxDialog);

wxBEGIN_EVENT_TABLE(StartupDialog, wxDialog)
    EVT_BUTTON(XRCID("ID_STARTUP_NEW"), StartupDialog::OnNew)
    EVT_BUTTON(XRCID("ID_STARTUP_OPEN"), StartupDialog::OnOpen)
    EVT_BUTTON(XRCID("ID_STARTUP_LAST"), StartupDialog::OnLast)
wxEND_EVENT_TABLE()

namespace {

// Each choice's text and the button it stands beside.
constexpr struct {
    const char* label;
    const char* button;
} kChoiceTexts[] = {
    {"ID_STARTUP_NEWLABEL", "ID_STARTUP_NEW"},
    {"ID_STARTUP_OPENLABEL", "ID_STARTUP_OPEN"},
    {"ID_STARTUP_LASTLABEL", "ID_STARTUP_LAST"},
};

} // namespace

void StartupDialog::Init()
{
    Bind(wxEVT_LEFT_UP, &StartupDialog::OnClickText, this);
    for (const auto& choice : kChoiceTexts)
        if (wxWindow* label = FindWindow(XRCID(choice.label))) {
            label->Bind(wxEVT_LEFT_UP, &StartupDialog::OnClickText, this);
            label->SetCursor(wxCursor(wxCURSOR_HAND));
        }
    const wxBitmap sidebar = LoadSkinCopy(Path(L"bitmap:skin/sidebar.jpg", true));
    if (sidebar.IsOk())
        if (auto* bitmap = wxDynamicCast(FindWindow(XRCID("ID_STARTUP_BITMAP")), wxStaticBitmap))
            bitmap->SetBitmap(sidebar);
    PVApplication* application = PVApplication::GetInstance();
    // Without an application object the texts keep the layout's font; the clicks and the picture
    // are already set up by then.
    if (!application)
        return;
    const wxFont font = application->GetGuiFont();
    for (const char* label : {"ID_STARTUP_LABEL", "ID_STARTUP_NEWLABEL", "ID_STARTUP_OPENLABEL", "ID_STARTUP_LASTLABEL"})
        if (wxWindow* window = FindWindow(XRCID(label)))
            window->SetFont(font);
}

void StartupDialog::OnClickText(wxMouseEvent& event)
{
    auto* clicked = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!clicked)
        return;
    // The position is relative to whichever window got the click, so it becomes a screen position,
    // which can be compared with each label's screen rectangle.
    const wxPoint at = clicked->ClientToScreen(event.GetPosition());
    for (const auto& choice : kChoiceTexts)
        if (wxWindow* label = FindWindow(XRCID(choice.label)); label && label->GetScreenRect().Contains(at)) {
            EndModal(XRCID(choice.button));
            return;
        }
    // A click beside the texts chooses nothing and goes on to the default handling.
    event.Skip();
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
