/*
 * Keeps a segment as begin plus forward length and derives the end, the cursor places and the
 * white rectangles from them. Storing the length lets an empty segment (0) and the whole movie (1)
 * differ although both end at the begin. Step lays out again by itself; after SetBegin or SetEnd
 * the caller must call Layout.
 */
#include "ui/panel/PlaybackSegment.h"

#include <algorithm>

void PlaybackSegment::Init(wxSize client, wxSize beginCursor, wxSize endCursor)
{
    const int width = client.x - 29;
    // A client of 229 by 40 gives a track at x = 114 - 100 - 1 = 13, 200 wide and 32 high, with 8
    // rows left below for the cursors.
    m_track = wxRect(client.x / 2 - width / 2 - 1, 0, width, client.y - 8);
    m_beginSize = beginCursor;
    m_endSize = endCursor;
    m_begin = 0.0f;
    m_length = 1.0f;
    Layout();
}

float PlaybackSegment::GetEnd() const
{
    if (m_length == 0.0f)
        return m_begin;
    if (m_length == 1.0f) {
        const float end = m_begin - 0.00001f;
        return end < 0.0f ? end + 1.0f : end;
    }
    const float end = m_begin + m_length;
    // Begin 0.75 with length 0.5 gives 1.25, shown as 0.25; an end of exactly 1 stays 1.
    return end > 1.0f ? end - 1.0f : end;
}

// The end moves along, so to set both values call this before SetEnd.
bool PlaybackSegment::SetBegin(float begin)
{
    if (begin == m_begin)
        return false;
    m_begin = begin;
    return true;
}

bool PlaybackSegment::SetEnd(float end)
{
    float length = end - m_begin;
    // Begin 0.75 and end 0.25 give -0.5, hence a length of 0.5 across the movie's end.
    if (length < 0.0f)
        length += 1.0f;
    if (length == m_length)
        return false;
    m_length = length;
    return true;
}

float PlaybackSegment::ShownEnd() const
{
    const float end = GetEnd();
    return end != m_begin ? end - 0.0001f : end;
}

void PlaybackSegment::Layout()
{
    const int y = m_track.y + m_track.height;
    m_beginPos = wxPoint(int(m_track.x - m_beginSize.x + m_begin * m_track.width), y);
    m_endPos = wxPoint(int(ShownEnd() * m_track.width + m_track.x), y);
}

PlaybackSegment::Target PlaybackSegment::Hit(wxPoint point) const
{
    const auto inside = [&](wxPoint at, wxSize size) {
        return at.x <= point.x && point.x <= at.x + size.x && at.y <= point.y && point.y <= at.y + size.y;
    };
    if (inside(m_endPos, m_endSize))
        return kEnd;
    if (inside(m_beginPos, m_beginSize))
        return kBegin;
    return kNone;
}

bool PlaybackSegment::Step(Target target, int dx, int dy, bool fine)
{
    if (target == kNone || m_track.width <= 0 || m_track.height <= 0)
        return false;
    const float scale = fine ? 0.125f : 1.0f;
    const float moveX = float(dx) / float(m_track.width) * scale;
    const float moveY = float(dy) / float(m_track.height) * scale;
    if (moveX == 0.0f && moveY == 0.0f)
        return false;
    if (target == kBegin) {
        // Read before m_begin changes, because GetEnd depends on it; SetEnd then turns it back
        // into a length.
        const float end = GetEnd();
        m_begin = std::clamp(m_begin + moveX, 0.0f, 1.0f);
        SetEnd(end);
    } else {
        SetEnd(std::clamp(GetEnd() + moveX, 0.0f, 1.0f));
    }
    Layout();
    return true;
}

std::vector<wxRect> PlaybackSegment::SegmentRectangles() const
{
    const int low = m_track.x + 2, high = m_track.x + m_track.width - 2;
    const int top = m_track.y + 2, height = m_track.height - 5;
    // The inner max keeps the bounds in order on a very narrow track, as std::clamp requires.
    const int d = std::clamp(m_beginPos.x + m_beginSize.x, low, std::max(low, high));
    const int f = std::clamp(m_endPos.x, low, std::max(low, high));
    std::vector<wxRect> rectangles;
    // Equality must take this branch: an empty segment then gets width 0 and is erased below,
    // instead of filling the track as a wrapped one.
    if (ShownEnd() >= m_begin) {
        rectangles.emplace_back(d, top, f - d, height);
    } else {
        rectangles.emplace_back(d, top, m_track.x + m_track.width - d - 2, height);
        rectangles.emplace_back(low, top, f - m_track.x - 2, height);
    }
    std::erase_if(rectangles, [](const wxRect& r) { return r.width <= 0 || r.height <= 0; });
    return rectangles;
}
