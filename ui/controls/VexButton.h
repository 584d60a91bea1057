// A bitmap button of the main window's skin. Its pictures and clicks are
// the standard bitmap button's; its help topic is always 0, so the pointer
// over it empties the information zone.
#pragma once

#include "ui/HelpText.h"

#include <wx/bmpbuttn.h>

class VexButton : public wxBitmapButton {
public:
    VexButton() = default;

    HelpTopic GetTopic() const { return m_topic; }

private:
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    HelpTopic m_topic = 0;

    wxDECLARE_DYNAMIC_CLASS(VexButton);
    wxDECLARE_EVENT_TABLE();
};
