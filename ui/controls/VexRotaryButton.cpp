/*
 * Turns vertical mouse drags into a knob position, passes it on as a channel value and a scroll
 * event, and paints the matching frame. A press captures the mouse and stores the starting row;
 * each motion then moves the position by the distance from the last row. A value arriving through
 * SetValue goes the other way, from value to position, and sends no scroll event.
 */
#include "ui/controls/VexRotaryButton.h"

#include "ui/InformationManager.h"
#include "ui/controls/SliderGeometry.h"
#include "ui/VexSkinPictures.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexRotaryButton, VexChannelControl);

wxBEGIN_EVENT_TABLE(VexRotaryButton, VexChannelControl)
    EVT_LEFT_DOWN(VexRotaryButton::OnLeftDown)
    EVT_LEFT_UP(VexRotaryButton::OnLeftUp)
    EVT_MOTION(VexRotaryButton::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(VexRotaryButton::OnCaptureLost)
    EVT_ENTER_WINDOW(VexRotaryButton::OnEnter)
    EVT_LEAVE_WINDOW(VexRotaryButton::OnLeave)
wxEND_EVENT_TABLE()

VexRotaryButton::VexRotaryButton()
{
    if (VexSkinPictures* pictures = VexSkinPictures::GetInstance())
        pictures->LoadKnobPictures();
}

bool VexRotaryButton::SetTopic(HelpTopic topic)
{
    m_topic = topic;
    return true;
}

void VexRotaryButton::SetValue(float value, bool markChanged)
{
    m_position = KnobPositionFor(value);
    Channel::SetValue(value, markChanged);
    Refresh(false);
}

void VexRotaryButton::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    FillBackground(dc, size);
    const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
    if (!pictures)
        return;
    // Looks only at the knob's own state, while OnLeftDown asks IsEnabled, which also counts the
    // parents: under a disabled parent the knob keeps its look but takes no press.
    if (IsThisEnabled()) {
        const BitmapSequence& frames = pictures->GetKnobFrames();
        const int frame = KnobFrame(m_position);
        if (frame < frames.GetCount())
            if (const wxBitmap* bitmap = frames.GetFrame(frame))
                dc.DrawBitmap(*bitmap, 0, 0, true);
    } else if (pictures->GetKnobDisabled().IsOk()) {
        dc.DrawBitmap(pictures->GetKnobDisabled(), 0, 0, true);
    }
}

void VexRotaryButton::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    if (!HasCapture())
        CaptureMouse();
    m_dragging = true;
    m_pressX = event.GetX();
    m_lastY = event.GetY();
}

void VexRotaryButton::OnMotion(wxMouseEvent& event)
{
    if (!m_dragging)
        return;
    // The fraction must survive between motions: one pixel up from 10 gives 10.5. That is why the
    // channel's own SetValue is called below and not this class's, which would truncate the
    // position back to 10.
    m_position = KnobDragged(m_position, m_lastY, event.GetY());
    m_lastY = event.GetY();
    // The channel first, so that the scroll event's handlers read the new value.
    Channel::SetValue(KnobValueOf(m_position), true);
    // At position 10.5 the event carries 10 while the channel holds 0.105.
    wxScrollEvent turned(wxEVT_SCROLL_THUMBTRACK, GetId(), static_cast<int>(m_position));
    turned.SetEventObject(this);
    GetEventHandler()->ProcessEvent(turned);
    Refresh(false);
}

void VexRotaryButton::OnLeftUp(wxMouseEvent&)
{
    // Even while disabled: a drag that kept the capture would take every click.
    if (m_dragging && HasCapture())
        ReleaseMouse();
    m_dragging = false;
}

void VexRotaryButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so ReleaseMouse must not be called.
    m_dragging = false;
}

void VexRotaryButton::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, m_topic);
    event.Skip();
}

void VexRotaryButton::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, m_topic);
    event.Skip();
}
