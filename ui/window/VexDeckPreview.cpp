/*
 * Joins a control to the preview that draws into it, and turns presses, pointer moves and drops
 * into events and application calls. No link to the preview is stored: Draw asks FindPreview on
 * every repaint, so a preview that appears or goes is noticed at the next one. Drops are routed by
 * the control's resource id and the kind of data.
 */
#include "ui/window/VexDeckPreview.h"

#include "gpu/display/DisplayerService.h"
#include "engine/EngineAdapter.h"
#include "engine/project/ProjectGuard.h"
#include "gpu/display/PreviewWindow.h"
#include "ui/InformationManager.h"
#include "ui/PVApplication.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexDeckPreview, VexControl);

wxBEGIN_EVENT_TABLE(VexDeckPreview, VexControl)
    EVT_LEFT_DOWN(VexDeckPreview::OnLeftDown)
    EVT_ENTER_WINDOW(VexDeckPreview::OnEnter)
    EVT_LEAVE_WINDOW(VexDeckPreview::OnLeave)
wxEND_EVENT_TABLE()

VexDeckPreview::VexDeckPreview()
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

bool VexDeckPreview::SetTopic(HelpTopic topic)
{
    m_topic = topic;
    return true;
}

PreviewWindow* VexDeckPreview::FindPreview() const
{
    const DisplayerService* service = DisplayerService::PeekInstance();
    if (!service)
        return nullptr;
    // Matches by window identity, not by id. The raw pointer returned shares no ownership, so use
    // it at once and don't keep it.
    for (int i = 0; i < 3; ++i)
        if (const std::shared_ptr<PreviewWindow>& preview = service->GetPreview(i);
            preview && preview->GetWindow() == this)
            return preview.get();
    return nullptr;
}

void VexDeckPreview::Draw(wxDC& dc)
{
    if (PreviewWindow* preview = FindPreview()) {
        preview->Redraw(dc);
        return;
    }
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, client.x, client.y);
}

void VexDeckPreview::OnDrop(VexRecieverDataObject& record)
{
    const std::int32_t kind = record.GetKind();
    if (ProjectGuard::IsBusy() || (kind != kVexDataVisual && kind != kVexDataEffect && kind != kVexDataFiles))
        return;
    // An empty list must stop here, because front() below needs an element. Of several dropped
    // files only the first is used.
    if (kind == kVexDataFiles && record.GetFiles().empty())
        return;
    const wchar_t* text = kind == kVexDataFiles ? record.GetFiles().front().c_str() : record.GetText().c_str();
    PVApplication* app = PVApplication::GetInstance();
    if (GetId() == XRCID("ID_PREVIEW")) {
        if (kind == kVexDataEffect)
            app->SetMasterEffect(text);
        else
            app->SetBackground(text);
        return;
    }
    // Every id other than deck B's counts as deck 0 here.
    const std::int32_t deck = GetId() == XRCID("ID_DECKB_PREVIEW") ? 1 : 0;
    Pavo::Cell* cell = EngineAdapter::GetInstance()->GetDeckCell(deck);
    if (!cell)
        return;
    if (kind == kVexDataEffect)
        app->SetCellEffect(cell, text);
    else
        app->SetCellVisual(cell, text);
}

void VexDeckPreview::OnLeftDown(wxMouseEvent&)
{
    // ProcessEvent runs the handlers before it returns, so their work is finished when the press
    // has been handled.
    wxCommandEvent clicked(wxEVT_BUTTON, GetId());
    clicked.SetEventObject(this);
    GetEventHandler()->ProcessEvent(clicked);
}

void VexDeckPreview::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, m_topic);
    event.Skip();
}

void VexDeckPreview::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, m_topic);
    event.Skip();
}
