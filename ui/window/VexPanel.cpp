/*
 * Shows the panel's help topic on pointer entry and takes the same topic back on exit, skipping
 * both events so that further handlers still receive them.
 */
#include "ui/window/VexPanel.h"

#include "ui/InformationManager.h"

wxIMPLEMENT_DYNAMIC_CLASS(VexPanel, wxPanel);

wxBEGIN_EVENT_TABLE(VexPanel, wxPanel)
    EVT_ENTER_WINDOW(VexPanel::OnEnter)
    EVT_LEAVE_WINDOW(VexPanel::OnLeave)
wxEND_EVENT_TABLE()

bool VexPanel::SetTopic(HelpTopic topic)
{
    m_topic = topic;
    return true;
}

void VexPanel::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, m_topic);
    event.Skip();
}

void VexPanel::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, m_topic);
    event.Skip();
}
