#include "ui/window/VexInformationZone.h"

wxIMPLEMENT_DYNAMIC_CLASS(VexInformationZone, wxTextCtrl);

void VexInformationZone::SetText(const std::wstring& text)
{
    Clear();
    AppendText(text);
}
