// The segment editor's model: the end derived from begin and length, the
// wrapping segment and its rectangles, and drag steps on the track.
#include "ui/panel/PlaybackSegment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The skin's segment editor: a 429 x 20 client gives a 400-pixel track.
PlaybackSegment Segment(wxSize client = wxSize(429, 20))
{
    PlaybackSegment segment;
    // The track is 29 pixels narrower than the client and as much lower as the cursor is high: 429
    // - 29 = 400 and 20 - 8 = 12.
    segment.Init(client, wxSize(9, 8), wxSize(9, 8));
    return segment;
}

TEST(PlaybackSegment, AfterInitItIsTheWholeMovieOnATrackUnderWhichTheCursorsSit)
{
    const PlaybackSegment segment = Segment();
    EXPECT_EQ(segment.GetBegin(), 0.0f);
    EXPECT_EQ(segment.GetLength(), 1.0f);
    // The derived end of a whole movie stays just below 1, so it does not wrap round to 0.
    EXPECT_FLOAT_EQ(segment.GetEnd(), 0.99999f);
    EXPECT_EQ(segment.GetTrack(), wxRect(13, 0, 400, 12));
    EXPECT_EQ(segment.GetBeginCursor(), wxPoint(13 - 9, 12)) << "its right edge marks the begin";
    // The cursor sits 0.0001 before the end: 0.99989 x 400 + 13 = 412.96, cut to 412.
    EXPECT_EQ(segment.GetEndCursor(), wxPoint(int(0.99989f * 400 + 13), 12));
    EXPECT_EQ(segment.SegmentRectangles().size(), 1u);
}

TEST(PlaybackSegment, AnEndBeforeTheBeginWrapsRoundTheMoviesEnd)
{
    PlaybackSegment segment = Segment();
    EXPECT_TRUE(segment.SetBegin(0.8f));
    EXPECT_FALSE(segment.SetBegin(0.8f)) << "the same begin changes nothing";
    // The end lies before the begin, so a whole movie is added: 0.2 - 0.8 + 1 = 0.4.
    EXPECT_TRUE(segment.SetEnd(0.2f));
    EXPECT_FALSE(segment.SetEnd(0.2f));
    EXPECT_NEAR(segment.GetLength(), 0.4f, 1e-6f);
    EXPECT_NEAR(segment.GetEnd(), 0.2f, 1e-6f);

    // After the setters Layout is called before rectangles or cursors are read. After a Step the
    // tests read them directly.
    segment.Layout();
    const std::vector<wxRect> parts = segment.SegmentRectangles();
    ASSERT_EQ(parts.size(), 2u);
    // From the begin to the track's inner right edge, and from its inner left edge to the end.
    EXPECT_EQ(parts[0], wxRect(13 + 320, 2, 400 - 320 - 2, 7));
    // The track begins at 13 and has an inner margin of 2. The first part keeps the same margin on
    // the right: 333 + 78 = 411, two short of 413.
    EXPECT_EQ(parts[1].GetLeft(), 15);
    EXPECT_EQ(parts[1].GetRight() + 1, int((0.2f - 0.0001f) * 400 + 13));

    // Moving the begin keeps the length: the end moves with it.
    EXPECT_TRUE(segment.SetBegin(0.1f));
    EXPECT_NEAR(segment.GetEnd(), 0.5f, 1e-6f);
    segment.Layout();
    EXPECT_EQ(segment.SegmentRectangles().size(), 1u);
}

TEST(PlaybackSegment, AnEndEqualToTheBeginIsAnEmptySegment)
{
    PlaybackSegment segment = Segment();
    segment.SetBegin(0.3f);
    // Equal ends mean a length of 0, not a full turn of 1, and nothing is drawn.
    EXPECT_TRUE(segment.SetEnd(0.3f));
    EXPECT_EQ(segment.GetLength(), 0.0f);
    EXPECT_EQ(segment.GetEnd(), 0.3f);
    segment.Layout();
    EXPECT_TRUE(segment.SegmentRectangles().empty());
}

TEST(PlaybackSegment, DraggingTheBeginKeepsTheEndAndPastItTheSegmentWraps)
{
    PlaybackSegment segment = Segment();
    segment.SetBegin(0.2f);
    segment.SetEnd(0.6f);
    segment.Layout();
    ASSERT_EQ(segment.Hit(segment.GetBeginCursor() + wxPoint(4, 4)), PlaybackSegment::kBegin);

    // 40 of 400 pixels are 0.1. Unlike SetBegin, which keeps the length, a drag holds the end and
    // shortens the segment to 0.3.
    EXPECT_TRUE(segment.Step(PlaybackSegment::kBegin, 40, 0, false));
    EXPECT_NEAR(segment.GetBegin(), 0.3f, 1e-6f);
    EXPECT_NEAR(segment.GetEnd(), 0.6f, 1e-6f);

    // Another 0.5 takes the begin to 0.8, past the end at 0.6, so the length becomes 0.6 - 0.8 + 1
    // = 0.8.
    EXPECT_TRUE(segment.Step(PlaybackSegment::kBegin, 200, 0, false));
    EXPECT_NEAR(segment.GetBegin(), 0.8f, 1e-6f);
    EXPECT_NEAR(segment.GetEnd(), 0.6f, 1e-6f);
    EXPECT_NEAR(segment.GetLength(), 0.8f, 1e-6f);
    EXPECT_EQ(segment.SegmentRectangles().size(), 2u);

    // The begin stops at the movie's end.
    EXPECT_TRUE(segment.Step(PlaybackSegment::kBegin, 4000, 0, false));
    EXPECT_EQ(segment.GetBegin(), 1.0f);
}

TEST(PlaybackSegment, TheEndCursorWinsAndAFineDragIsAnEighth)
{
    PlaybackSegment segment = Segment();
    segment.SetBegin(0.5f);
    segment.SetEnd(0.5f);
    segment.Layout();
    // Both cursors touch at the begin: the end cursor is taken.
    const wxPoint touching(segment.GetEndCursor().x, segment.GetEndCursor().y + 2);
    EXPECT_EQ(segment.Hit(touching), PlaybackSegment::kEnd);
    EXPECT_EQ(segment.Hit(wxPoint(0, 0)), PlaybackSegment::kNone);

    // 80 / 400 = 0.2, and an eighth of it is 0.025.
    EXPECT_TRUE(segment.Step(PlaybackSegment::kEnd, 80, 0, true));
    EXPECT_NEAR(segment.GetEnd(), 0.525f, 1e-6f) << "80 pixels of 400 with Shift";
    EXPECT_NEAR(segment.GetBegin(), 0.5f, 1e-6f);

    EXPECT_TRUE(segment.Step(PlaybackSegment::kEnd, 4000, 0, false));
    // A dragged end can be exactly 1, unlike the end after Init.
    EXPECT_EQ(segment.GetEnd(), 1.0f) << "clamped to the movie";
    EXPECT_FALSE(segment.Step(PlaybackSegment::kEnd, 0, 0, false)) << "no move, no step";
    EXPECT_TRUE(segment.Step(PlaybackSegment::kEnd, 0, 3, false)) << "a vertical move is a step";
    EXPECT_FALSE(segment.Step(PlaybackSegment::kNone, 50, 0, false));
}

TEST(PlaybackSegment, ATrackWithoutWidthOrHeightTakesNoStep)
{
    // The first two clients give a track 0 and -19 pixels wide, the third one 0 pixels high, and
    // the last has neither.
    for (const wxSize client : {wxSize(29, 20), wxSize(10, 20), wxSize(429, 8), wxSize(0, 0)}) {
        PlaybackSegment segment = Segment(client);
        EXPECT_FALSE(segment.Step(PlaybackSegment::kBegin, 10, 10, false)) << client.x << "x" << client.y;
        EXPECT_FALSE(segment.Step(PlaybackSegment::kEnd, -10, 0, true));
        EXPECT_TRUE(std::isfinite(segment.GetBegin()) && std::isfinite(segment.GetEnd()));
        // There may be no rectangles at all; those returned must have an area.
        for (const wxRect& part : segment.SegmentRectangles())
            EXPECT_TRUE(part.width > 0 && part.height > 0);
    }
}

} // namespace
