// The cell parameter panel's segment editor ("ID_CP_SEGMENT"): a begin and
// an end cursor under a track, the played segment in white between them,
// wrapping past the movie's end (ui/panel/PlaybackSegment.h). Every drag step
// sends a thumb-track scroll event with the control's id, after which the
// panel reads the begin and end.
//
// Contract: user-interface thread only; usable after Init. The pictures are
// the bitmap cache's; a missing one is skipped.
#pragma once

#include "ui/panel/PlaybackSegment.h"
#include "ui/VexControl.h"

#include <string>

class PVPlaybackControl : public VexControl {
public:
    PVPlaybackControl() = default;

    // Takes the pictures of "bitmap:playbackcontrol/" and fits the track to
    // the client size; the whole movie, no drag.
    void Init(const std::wstring& beginCursor, const std::wstring& endCursor, const std::wstring& leftEnd,
              const std::wstring& rightEnd, const std::wstring& centre);

    float GetBegin() const { return m_segment.GetBegin(); }
    float GetEnd() const { return m_segment.GetEnd(); }
    // A new value repaints; the current one does nothing.
    void SetBegin(float begin);
    void SetEnd(float end);
    const PlaybackSegment& GetSegment() const { return m_segment; }

    void Draw(wxDC& dc) override;

private:
    void BuildTrack(wxSize client);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    PlaybackSegment m_segment;
    // The cache's, not owned.
    wxBitmap* m_beginCursor = nullptr;
    wxBitmap* m_endCursor = nullptr;
    wxBitmap* m_leftEnd = nullptr;
    wxBitmap* m_rightEnd = nullptr;
    wxBitmap* m_centre = nullptr;
    // The track drawn once for the client size.
    wxBitmap m_background;
    PlaybackSegment::Target m_drag = PlaybackSegment::kNone;
    wxPoint m_press;

    wxDECLARE_DYNAMIC_CLASS(PVPlaybackControl);
    wxDECLARE_EVENT_TABLE();
};
