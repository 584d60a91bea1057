// The movie player base on the software clock: play modes at the range ends,
// the excluded stretch, wrapping into the range, users, and the thumbnail
// frame and file.
#include "SourcesFixture.h"

#include "gpu/display/VisualSizer.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/FakeMoviePlayer.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"

#include <wx/image.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

// Drives a fake player through the public calls a deck makes (open, set range, mode and speed,
// acquire, tick, release) and reads back the positions it was asked to show. Time comes from the
// numbers handed to Tick, so results are exact and nothing waits for real playback. A player must
// be acquired before its ticks count, and the first tick after a start sets the time that later
// ones are measured from. The thumbnail tests add a real file in a temporary folder, since the
// thumbnail is stored beside the media and named after its size.
class CountingObserver : public Observer {
public:
    void Update(Observable*, ObservableData*) override { ++updates; }
    int updates = 0;
};

struct MoviePlayerTest : SourcesFixture {};

// Ticks are offsets from this time: a first tick at 0 would equal the
// initial last tick time and be skipped.
constexpr double kT0 = 100;

TEST_F(MoviePlayerTest, SoftwareClockAppliesModeSpeedAndRange)
{
    struct Case {
        const char* what;
        double duration, in, out;
        PlayMode mode;
        float speed;
        std::vector<double> ticks;   // offsets from kT0; the first only notes the time
        std::vector<double> shown;   // Start's frame first
        // How often the observer is told, counted over the whole case, set-up calls included.
        int notifications;
        bool end;
        // 1 is forwards and -1 backwards for ping-pong; a negative speed leaves it at 1.
        int direction;
    };
    // Positions follow from the tick differences. Ping-pong with ticks 0, 3.5, 7: 2 + 3.5 is past
    // out, so 5 is shown and the direction turns; 3.5 s back would be 1.5, so 2 is shown and it
    // turns again, two notifications. Stretch 8-2: 8, 9.9, then 10.1 is past the file's end and
    // shows 0, not 0.1; 1.8 s later 1.8, and 2.2 passes out by 0.2 and shows 8.2. Those two jumps
    // make one notification.
    const Case cases[] = {
        {"loop 2-5: 5.5 shows 2.5", 10, 2, 5, PlayModeLoop, 1, {0, 3.5}, {2, 2.5}, 1, false, 1},
        {"once stops on out and stays", 10, 2, 5, PlayModeOnce, 1, {0, 3.5, 4, 6}, {2, 5}, 1, true, 1},
        {"ping-pong turns on out", 10, 2, 5, PlayModePingPong, 1, {0, 3.5, 4.5}, {2, 5, 4}, 1, false, -1},
        {"ping-pong turns again on in", 10, 2, 5, PlayModePingPong, 1, {0, 3.5, 7}, {2, 5, 2}, 2, false, 1},
        {"speed -1 starts at out", 10, 2, 5, PlayModeLoop, -1, {0, 1}, {5, 4}, 0, false, 1},
        {"stretch 8-2 on 10 s", 10, 8, 2, PlayModeLoop, 1, {0, 1.9, 2.1, 3.9, 4.3}, {8, 9.9, 0, 1.8, 8.2}, 1, false, 1},
        {"in = out shows in", 10, 3, 3, PlayModeLoop, 1, {0, 1, 2}, {3, 3, 3}, 2, false, 1},
        {"a repeated tick does nothing", 10, 0, 10, PlayModeLoop, 1, {0, 1, 1}, {0, 1}, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMoviePlayer player(L"clip.mov", c.duration);
        CountingObserver observer;
        // Attached before the range, mode and speed are set, so the 0 expected for speed -1 also
        // shows that these calls and the start tell observers nothing.
        player.AddObserver(&observer);
        ASSERT_TRUE(player.OpenIfNeeded());
        player.SetRange(c.in, c.out);
        player.SetPlayMode(c.mode);
        player.SetSpeed(c.speed);
        ASSERT_TRUE(player.Acquire(true));
        for (double t : c.ticks)
            player.Tick(kT0 + t, false);
        const std::vector<double> shown = player.GetShownPositions();
        // Must stop the test on a mismatch, because the loop below indexes the expected list by
        // the number of frames shown.
        ASSERT_EQ(shown.size(), c.shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i], c.shown[i], 1e-9) << "frame " << i;
        EXPECT_EQ(observer.updates, c.notifications);
        EXPECT_EQ(player.HasReachedEnd(), c.end);
        EXPECT_EQ(player.GetDirection(), c.direction);
        player.Release();
        // The observer is declared after the player and so destroyed first; without this the
        // player would be left holding a pointer to it.
        player.RemoveObserver(&observer);
    }
}

TEST_F(MoviePlayerTest, OnceModeAtItsEndRestartsFromInWhenTheModeChanges)
{
    FakeMoviePlayer player;
    ASSERT_TRUE(player.OpenIfNeeded());
    player.SetRange(2, 5);
    player.SetPlayMode(PlayModeOnce);
    ASSERT_TRUE(player.Acquire(true));
    player.Tick(kT0, false);
    // 2 + 4 = 6 lies past out, so the player holds 5 and reports its end.
    player.Tick(kT0 + 4, false);
    ASSERT_TRUE(player.HasReachedEnd());

    player.SetPlayMode(PlayModeLoop);
    EXPECT_FALSE(player.HasReachedEnd());
    EXPECT_EQ(player.GetPlayState(), PlayStatePlaying);
    EXPECT_EQ(player.GetShownPositions().back(), 2);
    // After the restart this tick just sets the time again. Had it counted from the tick at 4, it
    // would show 3 and the next one 4, not the 3 expected below.
    player.Tick(kT0 + 5, false);
    player.Tick(kT0 + 6, false);
    EXPECT_EQ(player.GetShownPositions().back(), 3);
    player.Release();
}

TEST_F(MoviePlayerTest, PausedPlayerHoldsTheShownFrameAndGoesOnFromIt)
{
    FakeMoviePlayer player;
    ASSERT_TRUE(player.Acquire(true));
    player.Tick(kT0, false);
    player.Tick(kT0 + 1, false);
    player.SetPlayState(PlayStatePaused);
    EXPECT_EQ(player.GetPlayState(), PlayStatePaused);
    player.SetPosition(7);
    // Ticks during the pause show nothing new but keep the time current: the tick at 3.5 adds the
    // half second since 3, giving 7.5, not the 2.5 s since the last playing tick.
    player.Tick(kT0 + 2, false);
    player.Tick(kT0 + 3, false);
    player.SetPlayState(PlayStatePlaying);
    player.Tick(kT0 + 3.5, false);
    EXPECT_EQ(player.GetShownPositions(), (std::vector<double>{0, 1, 7, 7.5}));
    player.Release();
}

TEST_F(MoviePlayerTest, WrapIntoRangeAnswersInConstantTime)
{
    struct Case {
        double in, out, position, expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An overshoot is taken off in whole range lengths: 12.5 less three times 3 is 3.5. A position
    // landing exactly on a border stays on the side it came from, so 11 gives 5 and -7 gives 2.
    // With in after out, 5 is 3 past out and becomes 8 + 3 = 11. NaN and the infinities give in.
    // An expected -1 marks a case without an exact answer.
    const Case cases[] = {
        {2, 5, 2, 2},       {2, 5, 5, 5},     {2, 5, 3.5, 3.5},   {2, 5, 11, 5},     {2, 5, 12.5, 3.5},
        {2, 5, -7, 2},      {2, 5, -6.5, 2.5}, {2, 5, 1e15 + 0.5, -1}, {8, 2, 5, 11},  {8, 2, 1, 1},
        {8, 2, 2, 2},       {8, 2, 9, 9},     {3, 3, 100, 3},     {2, 5, NAN, 2},    {2, 5, inf, 2},
        {2, 5, -inf, 2},
    };
    FakeMoviePlayer player;
    for (const Case& c : cases) {
        player.SetRange(c.in, c.out);
        const double wrapped = player.WrapIntoRange(c.position);
        if (c.expected < 0) {  // far outside: anywhere inside the range
            EXPECT_GE(wrapped, c.in);
            EXPECT_LE(wrapped, c.out);
        } else {
            EXPECT_NEAR(wrapped, c.expected, 1e-9) << c.in << "-" << c.out << " at " << c.position;
        }
    }
    // A damaged project's tiny range far from the position: stepping by the
    // range length would take some 1e21 steps.
    player.SetRange(1, 1 + 1e-12);
    // Doubles near 1e9 lie about 1e-7 apart, far wider than this range, so no exact position can
    // be expected, just one within the borders.
    const double wrapped = player.WrapIntoRange(1e9);
    EXPECT_GE(wrapped, 1);
    EXPECT_LE(wrapped, 1 + 1e-12);
}

TEST_F(MoviePlayerTest, UsersAreCountedAndTheLastReleaseStops)
{
    FakeMoviePlayer player;
    ASSERT_TRUE(player.Acquire(true));
    ASSERT_TRUE(player.Acquire(true));
    EXPECT_EQ(player.starts, 1);
    EXPECT_EQ(player.GetReferenceCount(), 2);

    (*clock)->Advance(3000);
    // One of two users leaves, so playback goes on. The clock was moved 3000 ms beforehand, so the
    // last use time of 3.0 s must come from a release and not from Acquire.
    player.Release();
    EXPECT_EQ(player.GetPlayState(), PlayStatePlaying);
    EXPECT_EQ(player.stops, 0);
    player.Release();
    EXPECT_EQ(player.GetPlayState(), PlayStateStopped);
    EXPECT_EQ(player.stops, 1);
    EXPECT_DOUBLE_EQ(player.GetLastUseTime(), 3.0);
    EXPECT_TRUE(player.IsOpen());  // closing is the owner's decision

    player.Release();  // no users: nothing
    EXPECT_EQ(player.stops, 1);
    EXPECT_EQ(player.GetReferenceCount(), 0);
}

TEST_F(MoviePlayerTest, AcquireReopensAClosedPlayerAndFailsWhenItCannot)
{
    FakeMoviePlayer player(L"/media/gone.mov");
    ASSERT_TRUE(player.OpenIfNeeded());
    EXPECT_TRUE(player.OpenIfNeeded());
    EXPECT_EQ(player.opens, 1);
    player.CloseIfOpen();
    player.CloseIfOpen();
    EXPECT_EQ(player.closes, 1);

    player.openResult = false;
    // A failed reopening must leave no user counted and nothing started, or a later Release would
    // be out of balance.
    EXPECT_FALSE(player.Acquire(true));
    EXPECT_TRUE(trace->Has(L"Reloading /media/gone.mov"));
    EXPECT_EQ(player.GetReferenceCount(), 0);
    EXPECT_EQ(player.starts, 0);

    player.openResult = true;
    EXPECT_TRUE(player.Acquire(true));
    EXPECT_TRUE(player.IsOpen());
    player.Release();
}

TEST_F(MoviePlayerTest, SourcesThatAreNotThreadedPlayOnTheCallersThread)
{
    FakeVisualSource still;
    // Acquire opens the source itself here. Passing true still starts this source on the calling
    // thread, as passing false does for the movie player below.
    ASSERT_TRUE(still.Acquire(true));
    EXPECT_EQ(still.opens, 1);
    EXPECT_EQ(still.starts, 1);
    EXPECT_EQ(still.startThread, std::this_thread::get_id());
    still.Tick(kT0, false);
    EXPECT_EQ(still.advances, 1);
    still.Release();
    EXPECT_EQ(still.stops, 1);

    FakeMoviePlayer player;
    ASSERT_TRUE(player.Acquire(false));
    EXPECT_EQ(player.startThread, std::this_thread::get_id());
    player.Release();
}

// The thumbnail tests: a real file in a temporary folder, a frame of the
// fake that becomes ready with the first shown frame.
struct ThumbnailTest : MoviePlayerTest {
    void SetUp() override
    {
        MoviePlayerTest::SetUp();
        folder = dir.Path();
        WriteBytes(dir.File("a.mov"), Bytes(70000, 'x'));
    }
    void TearDown() override
    {
        // The sizer is a local of one test, so the service must drop its pointer even when that
        // test ends early on a failed assertion.
        VisualSourceService::GetInstance()->SetSnapshotSizer(nullptr);
        MoviePlayerTest::TearDown();
    }
    std::wstring Media() const { return (folder / "a.mov").wstring(); }

    TempDir dir;
    std::filesystem::path folder;
    // Collects log messages so that tests can require that none were issued.
    CapturingLog logs{wxLOG_Max};
};

class FixedSizer : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override
    {
        width = 26;
        height = 19;
    }
};

TEST_F(ThumbnailTest, FileIsNamedAfterTheMediaSizeAndReadBackWithoutAFrame)
{
    FixedSizer sizer;
    VisualSourceService::GetInstance()->SetSnapshotSizer(&sizer);
    {
        FakeMoviePlayer player(Media(), 8);
        ASSERT_TRUE(player.OpenIfNeeded());
        wxImage image;
        ASSERT_TRUE(player.GetThumbnailImage(image));
        EXPECT_EQ(image.GetWidth(), 26);
        EXPECT_EQ(image.GetHeight(), 19);
        // Acquired, paused and shown from the middle for it; released after.
        ASSERT_FALSE(player.GetShownPositions().empty());
        EXPECT_EQ(player.GetShownPositions()[1], 4);
        EXPECT_EQ(player.GetPlayState(), PlayStateStopped);
        EXPECT_EQ(player.GetReferenceCount(), 0);
    }
    // 70,000 bytes is 0x11170: the low 16 bits name the file.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / ".1170-a.mov.tmb"));

    FakeMoviePlayer second(Media(), 8);
    // This player is never opened and can deliver no frame, so the image can come only from the
    // file saved by the first one.
    second.frameless = true;
    wxImage image;
    ASSERT_TRUE(second.GetThumbnailImage(image));
    EXPECT_EQ(image.GetWidth(), 26);
    EXPECT_EQ(second.opens, 0);
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

TEST_F(ThumbnailTest, MissingOrUnwritableFilesFailQuietly)
{
    FakeMoviePlayer missing((folder / "none.mov").wstring());
    wxImage image;
    EXPECT_FALSE(missing.GetThumbnailImage(image));
    EXPECT_EQ(missing.opens, 0);

    // A folder where the thumbnail file should be: neither read nor written.
    std::filesystem::create_directory(folder / ".1170-a.mov.tmb");
    FakeMoviePlayer blocked(Media());
    // The player opens and has frames, so the false below comes from the saving, which is reported
    // in the trace and not as a log message.
    ASSERT_TRUE(blocked.OpenIfNeeded());
    EXPECT_FALSE(blocked.GetThumbnailImage(image));
    EXPECT_TRUE(trace->HasPrefix(L"Failed to save thumbnail file \""));
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

TEST_F(ThumbnailTest, APlayerThatCannotOpenAgainShowsNothingForIt)
{
    FakeMoviePlayer player(Media());
    player.openResult = false;
    EXPECT_EQ(player.GetThumbnailFrame(), nullptr);
    EXPECT_TRUE(player.GetShown().empty());
}

TEST_F(ThumbnailTest, AThumbnailOfAPlayerInUseLeavesItsNewFrameToTheDeck)
{
    FakeMoviePlayer player(Media());
    player.takesReadiness = true;
    ASSERT_TRUE(player.Acquire(false));
    player.ShowFrameAt(3);
    ASSERT_TRUE(player.IsFrameReady());
    ASSERT_NE(player.GetThumbnailFrame(), nullptr);
    EXPECT_TRUE(player.IsFrameReady()) << "the deck showing the player would miss its frame";
    // 0 is the start's frame and 3 the one asked for above. A player in use is not moved to its
    // middle, as an idle one is.
    EXPECT_EQ(player.GetShownPositions(), (std::vector<double>{0, 3})) << "the player keeps its place";
    player.Release();
}

TEST_F(ThumbnailTest, AFrozenClockEndsTheWaitForAFrame)
{
    FakeMoviePlayer player(Media());
    ASSERT_TRUE(player.OpenIfNeeded());
    // No frame will ever come and the clock stands still, so a wait limited by clock time alone
    // would never end. Giving up must also undo the acquire, leaving no user and a stopped player.
    player.frameless = true;
    EXPECT_EQ(player.GetThumbnailFrame(), nullptr);
    EXPECT_EQ(player.GetReferenceCount(), 0);
    EXPECT_EQ(player.GetPlayState(), PlayStateStopped);
}

} // namespace
