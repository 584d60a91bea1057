/*
 * Draws a track with two cursors and the played segment, and turns mouse drags into a new begin or
 * end. PlaybackSegment does the arithmetic; this class supplies pictures, painting and mouse
 * capture. The track is cached in m_background, while cursors and segment are drawn afresh on each
 * paint of an enabled control. Setters just request a repaint, and Draw then brings the cursor
 * positions up to date.
 */
#include "ui/panel/PVPlaybackControl.h"

#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "core/text/WideFormat.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

wxIMPLEMENT_DYNAMIC_CLASS(PVPlaybackControl, VexControl);

wxBEGIN_EVENT_TABLE(PVPlaybackControl, VexControl)
    EVT_LEFT_DOWN(PVPlaybackControl::OnLeftDown)
    EVT_LEFT_UP(PVPlaybackControl::OnLeftUp)
    EVT_MOTION(PVPlaybackControl::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(PVPlaybackControl::OnCaptureLost)
wxEND_EVENT_TABLE()

namespace {

wxBitmap* Picture(const std::wstring& name)
{
    wxBitmap* bitmap = BitmapResourceService::GetInstance()->GetBitmap(
        Path(FormatWideString(L"%ls/%ls", L"bitmap:playbackcontrol", name), true));
    return bitmap && bitmap->IsOk() ? bitmap : nullptr;
}

wxSize SizeOf(const wxBitmap* bitmap)
{
    return bitmap ? bitmap->GetSize() : wxSize(0, 0);
}

} // namespace

void PVPlaybackControl::Init(const std::wstring& beginCursor, const std::wstring& endCursor,
                             const std::wstring& leftEnd, const std::wstring& rightEnd, const std::wstring& centre)
{
    m_beginCursor = Picture(beginCursor);
    m_endCursor = Picture(endCursor);
    m_leftEnd = Picture(leftEnd);
    m_rightEnd = Picture(rightEnd);
    m_centre = Picture(centre);
    // Needs the cursor pictures loaded above, since their sizes place the cursors and their hit
    // boxes.
    m_segment.Init(GetClientSize(), SizeOf(m_beginCursor), SizeOf(m_endCursor));
    m_drag = PlaybackSegment::kNone;
    // An invalid bitmap makes the next Draw build the track again from the new pictures.
    m_background = wxBitmap();
}

void PVPlaybackControl::SetBegin(float begin)
{
    if (m_segment.SetBegin(begin))
        Refresh(false);
}

void PVPlaybackControl::SetEnd(float end)
{
    if (m_segment.SetEnd(end))
        Refresh(false);
}

void PVPlaybackControl::BuildTrack(wxSize client)
{
    m_background = wxBitmap(client);
    wxMemoryDC dc(m_background);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, client.x, client.y);
    const wxRect track = m_segment.GetTrack();
    if (m_leftEnd)
        dc.DrawBitmap(*m_leftEnd, track.x, track.y, true);
    int x = track.x + SizeOf(m_leftEnd).x;
    // No room is kept for the right end. On a track from 13 to 213 with a left end 10 wide and
    // pieces 16 wide, eleven pieces fill 23 to 199 and the right end starts at 199.
    if (m_centre && m_centre->GetWidth() > 0)
        for (; x + m_centre->GetWidth() <= track.x + track.width; x += m_centre->GetWidth())
            dc.DrawBitmap(*m_centre, x, 0, true);
    if (m_rightEnd)
        dc.DrawBitmap(*m_rightEnd, x, 0, true);
}

void PVPlaybackControl::Draw(wxDC& dc)
{
    // SetBegin and SetEnd leave the cursor positions alone, so they are recomputed before anything
    // reads them.
    m_segment.Layout();
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    if (!m_background.IsOk() || m_background.GetSize() != client)
        BuildTrack(client);
    dc.DrawBitmap(m_background, 0, 0, false);
    // A disabled control shows its bare track, without cursors or segment.
    if (!IsEnabled())
        return;
    if (m_beginCursor)
        dc.DrawBitmap(*m_beginCursor, m_segment.GetBeginCursor(), true);
    if (m_endCursor)
        dc.DrawBitmap(*m_endCursor, m_segment.GetEndCursor(), true);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const wxRect& part : m_segment.SegmentRectangles())
        dc.DrawRectangle(part);
}

void PVPlaybackControl::OnLeftDown(wxMouseEvent& event)
{
    // Tested against the positions of the last Layout, which are those last painted unless a value
    // has changed since.
    m_drag = m_segment.Hit(event.GetPosition());
    if (m_drag == PlaybackSegment::kNone)
        return;
    m_press = event.GetPosition();
    if (!HasCapture())
        CaptureMouse();
}

void PVPlaybackControl::OnMotion(wxMouseEvent& event)
{
    if (m_drag == PlaybackSegment::kNone)
        return;
    const wxPoint at = event.GetPosition();
    // Shift is read at each motion, so a drag can switch between coarse and fine halfway.
    if (!m_segment.Step(m_drag, at.x - m_press.x, at.y - m_press.y, event.ShiftDown()))
        return;
    wxScrollEvent step(wxEVT_SCROLL_THUMBTRACK, GetId(), 0);
    step.SetEventObject(this);
    GetEventHandler()->ProcessEvent(step);
    Refresh(false);
    // Each step counts from the previous one. In a fine drag the cursor therefore falls behind the
    // pointer.
    m_press = at;
}

void PVPlaybackControl::OnLeftUp(wxMouseEvent&)
{
    if (m_drag == PlaybackSegment::kNone)
        return;
    m_drag = PlaybackSegment::kNone;
    // Released only if still held, as wxWidgets asserts otherwise.
    if (HasCapture())
        ReleaseMouse();
}

void PVPlaybackControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_drag = PlaybackSegment::kNone;
}
