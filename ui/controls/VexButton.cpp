/*
 * Reports the pointer's entering and leaving to the information manager, with the button's topic.
 */
#include "ui/controls/VexButton.h"

#include "ui/InformationManager.h"

wxIMPLEMENT_DYNAMIC_CLASS(VexButton, wxBitmapButton);

wxBEGIN_EVENT_TABLE(VexButton, wxBitmapButton)
    EVT_ENTER_WINDOW(VexButton::OnEnter)
    EVT_LEAVE_WINDOW(VexButton::OnLeave)
wxEND_EVENT_TABLE()

void VexButton::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, m_topic);
    // Skipping lets the standard button's own hover handling run as well.
    event.Skip();
}

void VexButton::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, m_topic);
    event.Skip();
}
