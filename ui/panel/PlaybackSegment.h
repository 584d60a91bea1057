// The segment editor's model without its window: the played part of a movie
// as a begin and a forward length (fractions of the duration), the track and
// cursor geometry in the control's pixels, hits, drag steps and the white
// rectangles that show the segment. The segment may wrap: an end before the
// begin plays from the begin to the movie's end, then from its start to the
// end point.
//
// Contract: a plain value; the control (PVPlaybackControl) keeps one and
// calls Layout before reading the cursor positions.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

class PlaybackSegment {
public:
    enum Target { kNone = 0, kBegin = 1, kEnd = 2 };

    // The whole movie (begin 0, length 1), the track fitted to the client
    // size, the cursors of the given sizes, no drag.
    void Init(wxSize client, wxSize beginCursor, wxSize endCursor);

    float GetBegin() const { return m_begin; }
    float GetLength() const { return m_length; }
    // The begin when the length is 0; a hair before the begin for the whole
    // movie, so that the end cursor stays distinct; else the begin plus the
    // length, wrapped into 0..1.
    float GetEnd() const;
    // Each returns true when the segment changed. The begin moves with the
    // length kept; the end sets the forward length from the begin.
    bool SetBegin(float begin);
    bool SetEnd(float end);

    // Places the cursors under the track: the begin cursor's right edge and
    // the end cursor's left edge mark the two positions.
    void Layout();
    wxRect GetTrack() const { return m_track; }
    wxPoint GetBeginCursor() const { return m_beginPos; }
    wxPoint GetEndCursor() const { return m_endPos; }

    // The cursor under the point (the end cursor wins), or kNone.
    Target Hit(wxPoint point) const;
    // One drag step of the target by a mouse move in pixels, a fine step of an
    // eighth with Shift. Dragging the begin keeps the end where it was. False
    // when nothing moved, for no target, and for a track without width or
    // height.
    bool Step(Target target, int dx, int dy, bool fine);

    // The segment's white rectangles inside the track's rim: one, two when it
    // wraps, none when it is empty.
    std::vector<wxRect> SegmentRectangles() const;

private:
    // The end as the cursors show it: a hair before GetEnd unless empty.
    float ShownEnd() const;

    float m_begin = 0.0f;
    float m_length = 1.0f;
    wxSize m_beginSize, m_endSize;
    wxPoint m_beginPos, m_endPos;
    wxRect m_track;
};
