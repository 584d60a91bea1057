/*
 * Adds mouse dragging to the progress bar. A press sets the value and starts a drag, motion
 * carries it on, and releasing the button or losing the capture ends it.
 */
#include "ui/controls/PVVolumeSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(PVVolumeSlider, VexProgressBar);

wxBEGIN_EVENT_TABLE(PVVolumeSlider, VexProgressBar)
    EVT_LEFT_DOWN(PVVolumeSlider::OnLeftDown)
    EVT_LEFT_UP(PVVolumeSlider::OnLeftUp)
    EVT_MOTION(PVVolumeSlider::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(PVVolumeSlider::OnCaptureLost)
wxEND_EVENT_TABLE()

void PVVolumeSlider::SetFromMouse(int x)
{
    // Without a track (pictures missing, not painted yet) the thumb has no travel.
    const std::optional<float> value = ProgressValueAt(x, Travel(GetThumb()));
    if (!value)
        return;
    // SetValue may drop a small change, so the event is built from m_value, not from the mouse's
    // value, and goes out either way.
    SetValue(*value, false);
    wxScrollEvent moved(wxEVT_SCROLL_THUMBTRACK, GetId(), ScrollPosition(m_value));
    moved.SetEventObject(this);
    GetEventHandler()->ProcessEvent(moved);
    Refresh(false);
}

void PVVolumeSlider::OnLeftDown(wxMouseEvent& event)
{
    SetFromMouse(event.GetX());
    if (!HasCapture())
        CaptureMouse();
    m_dragging = true;
}

void PVVolumeSlider::OnMotion(wxMouseEvent& event)
{
    if (m_dragging)
        SetFromMouse(event.GetX());
}

void PVVolumeSlider::OnLeftUp(wxMouseEvent&)
{
    // wxWidgets asserts when a window without the capture releases it.
    if (m_dragging && HasCapture())
        ReleaseMouse();
    m_dragging = false;
}

void PVVolumeSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so there is nothing to release.
    m_dragging = false;
}
