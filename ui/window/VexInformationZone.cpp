#include "ui/window/VexInformationZone.h"

wxIMPLEMENT_DYNAMIC_CLASS(VexInformationZone, wxTextCtrl);

void VexInformationZone::SetText(const std::wstring& text)
{
    ChangeValue(text);
    // From its first line: a text taller than the zone loses its end, never
    // the beginning that says what the control is.
    SetInsertionPoint(0);
    ShowPosition(0);
}
