// A panel of the main window that shows its help topic in the information
// zone while the pointer is over it (the deck panels, the master panel).
#pragma once

#include "ui/HelpText.h"

#include <wx/panel.h>

class VexPanel : public wxPanel {
public:
    VexPanel() = default;

    bool SetTopic(HelpTopic topic);
    HelpTopic GetTopic() const { return m_topic; }

private:
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    HelpTopic m_topic = 0;

    wxDECLARE_DYNAMIC_CLASS(VexPanel);
    wxDECLARE_EVENT_TABLE();
};
