// The visual source base: which sources can be deinterlaced, opening and
// closing once, and the thumbnail picture made from the thumbnail frame.
#include "SourcesFixture.h"

#include "core/pixels/PixelBuffer.h"
#include "tests/support/FakeMoviePlayer.h"
#include "tests/support/FakeVisualSource.h"

#include <wx/image.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Drives a fake source that counts its openings, steps and closings, and whose open result and
// thumbnail the tests set by hand. Calls that the base class swallows show up as counters that
// stand still. Each test builds its own source, so no counts carry over.
struct VisualSourceTest : SourcesFixture {};

TEST_F(VisualSourceTest, OnlyMoviesAndLiveSourcesOfEvenHeightCanBeDeinterlaced)
{
    struct Case {
        VisualKind kind;
        int height;
        bool can;
    };
    const Case cases[] = {
        {VisualKindMovie, 480, true}, {VisualKindMovie, 481, false}, {VisualKindLive, 576, true},
        {VisualKindLive, 575, false}, {VisualKindStill, 480, false}, {VisualKindFlash, 480, false},
    };
    for (const Case& c : cases) {
        FakeVisualSource source(c.kind, 640, c.height);
        EXPECT_EQ(source.CanDeinterlace(), c.can) << c.kind << " " << c.height;
        // Four bytes a pixel over the full height, odd or not: 640 * 481 * 4 = 1231360.
        EXPECT_EQ(source.GetByteSize(), 640 * c.height * 4);
    }
    FakeMoviePlayer movie;
    EXPECT_EQ(movie.GetKind(), VisualKindMovie);
}

TEST_F(VisualSourceTest, OpensOnceKeepingItsUsersAndClosesOnce)
{
    FakeVisualSource source(VisualKindLive);
    ASSERT_TRUE(source.Acquire(true));
    EXPECT_TRUE(source.OpenIfNeeded());
    EXPECT_EQ(source.opens, 1);
    EXPECT_EQ(source.GetReferenceCount(), 1);
    // A first step at time 0 is no repeat of an earlier one.
    source.Tick(0, true);
    // The same time again is swallowed, so two calls make one advance.
    source.Tick(0, true);
    EXPECT_EQ(source.advances, 1);
    source.Tick(4, true);
    EXPECT_EQ(source.GetLastTickTime(), 4);
    source.Release();

    source.CloseIfOpen();
    EXPECT_EQ(source.closes, 1);
    EXPECT_FALSE(source.IsOpen());
    // Closing resets the time to NaN, which equals no number, so a step at any time after
    // reopening counts as new.
    EXPECT_TRUE(std::isnan(source.GetLastTickTime()));
    source.CloseIfOpen();
    EXPECT_EQ(source.closes, 1);

    // A failed opening must leave the source closed, not half open.
    source.openResult = false;
    EXPECT_FALSE(source.OpenIfNeeded());
    EXPECT_FALSE(source.IsOpen());
}

TEST_F(VisualSourceTest, ThumbnailImageCopiesTheThumbnailFrame)
{
    FakeVisualSource source;
    wxImage image;
    EXPECT_FALSE(source.GetThumbnailImage(image));

    std::unique_ptr<PixelBuffer> frame(PixelBuffer::Create(3, 2, PixelKindBgra32, true));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Red tells the pixels apart: at (2, 1) it is 10 * (2 + 3 * 1) = 50. Blue comes first
            // here, so 30 and 20 also reveal swapped channels.
            const std::uint8_t bgra[4] = {30, 20, std::uint8_t(10 * (x + 3 * y)), 255};
            std::memcpy(frame->GetRow(y) + x * 4, bgra, 4);
        }
    source.thumbnail = frame.get();
    ASSERT_TRUE(source.GetThumbnailImage(image));
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetRed(2, 1), 50);
    EXPECT_EQ(image.GetGreen(2, 1), 20);
    EXPECT_EQ(image.GetBlue(2, 1), 30);
}

} // namespace
