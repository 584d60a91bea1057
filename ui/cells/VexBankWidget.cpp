/*
 * Shows a deck's bank number and turns mouse presses into bank changes. All the state sits in
 * m_selector: Draw reads the shown bank from it, and a press hands it the pointer's height. The
 * pictures come from a shared set that the constructor asks to load.
 */
#include "ui/cells/VexBankWidget.h"

#include "engine/project/Bank.h"
#include "ui/InformationManager.h"
#include "ui/VexSkinPictures.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexBankWidget, VexControl);

// wxWidgets reports the second press of a fast pair as a double click, so both events lead to
// OnLeftDown; otherwise quick clicking would lose every second press.
wxBEGIN_EVENT_TABLE(VexBankWidget, VexControl)
    EVT_LEFT_DOWN(VexBankWidget::OnLeftDown)
    EVT_LEFT_DCLICK(VexBankWidget::OnLeftDown)
    EVT_LEFT_UP(VexBankWidget::OnLeftUp)
    EVT_ENTER_WINDOW(VexBankWidget::OnEnter)
    EVT_LEAVE_WINDOW(VexBankWidget::OnLeave)
wxEND_EVENT_TABLE()

VexBankWidget::VexBankWidget()
{
    VexSkinPictures::GetInstance()->LoadBankPictures();
}

void VexBankWidget::Draw(wxDC& dc)
{
    const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
    if (!pictures)
        return;
    if (pictures->GetBankBackground().IsOk())
        dc.DrawBitmap(pictures->GetBankBackground(), 0, 0, true);
    const Bank* bank = m_selector.GetShownBank();
    if (!bank)
        return;
    // The index counts from zero and the display from one: index 11 shows as 12, digits 1 and 2,
    // and index 4 as 05.
    const int shown = bank->GetIndex() + 1;
    if (const wxBitmap* tens = pictures->GetBankDigit(shown / 10))
        dc.DrawBitmap(*tens, 22, 6, false);
    if (const wxBitmap* units = pictures->GetBankDigit(shown % 10))
        dc.DrawBitmap(*units, 37, 6, false);
}

void VexBankWidget::OnLeftDown(wxMouseEvent& event)
{
    m_selector.Click(event.GetY());
}

void VexBankWidget::OnLeftUp(wxMouseEvent&)
{
}

void VexBankWidget::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, kTopic);
    event.Skip();
}

void VexBankWidget::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, kTopic);
    event.Skip();
}
