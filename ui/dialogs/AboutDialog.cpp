/*
 * Dresses a dialog that the layout has already built with the skin's side picture, the version and
 * the GUI font, passing over controls that are not found.
 */
#include "ui/dialogs/AboutDialog.h"

#include "core/files/Path.h"
#include "ui/PVApplication.h"
#include "ui/VexSkinPictures.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

void AboutDialog::Init()
{
    const wxBitmap sidebar = LoadSkinCopy(Path(L"bitmap:skin/sidebar.jpg", true));
    if (sidebar.IsOk())
        if (auto* icon = wxDynamicCast(FindWindow(XRCID("ID_ABOUT_ICON")), wxStaticBitmap))
            icon->SetBitmap(sidebar);
    // The picture is set before this test because it needs no application; without one, the
    // layout's own title and fonts stay.
    PVApplication* application = PVApplication::GetInstance();
    if (!application)
        return;
    // The version as the title bar and the splash show it.
    if (auto* title = wxDynamicCast(FindWindow(XRCID("ID_ABOUT_LABEL_1")), wxStaticText))
        title->SetLabel(wxString::Format("Pavo %d.%d", application->GetMajorVersion(), application->GetMinorVersion()));
    const wxFont font = application->GetGuiFont();
    for (const char* label : {"ID_ABOUT_LABEL_1", "ID_ABOUT_LABEL2"})
        if (wxWindow* window = FindWindow(XRCID(label)))
            window->SetFont(font);
}
