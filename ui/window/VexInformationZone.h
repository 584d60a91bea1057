// The main window's information zone ("ID_INFO_ZONE"): a read-only text
// control that the layout makes by class name and the information manager
// writes the help texts into.
#pragma once

#include "ui/InformationManager.h"

#include <wx/textctrl.h>

class VexInformationZone : public wxTextCtrl, public InformationDisplay {
public:
    VexInformationZone() = default;

    // Replaces the content with the text, shown from its first line.
    void SetText(const std::wstring& text) override;

private:
    wxDECLARE_DYNAMIC_CLASS(VexInformationZone);
};
