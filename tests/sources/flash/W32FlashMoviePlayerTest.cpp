// The Flash player on a fake control: frames follow the position at the
// header's rate, the movie hears when it runs, the frame exists only between
// start and stop, every control call is made on the user-interface thread,
// and the loader without a control opens nothing.
#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "sources/VisualSourceService.h"
#include "sources/flash/W32FlashMovieLoader.h"
#include "tests/support/FlashFixture.h"
#include "tests/support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace {

using W32FlashMoviePlayerTest = FlashControlFixture;

// Returns the calls that begin with the prefix, in the order they were made, so a test can compare
// a whole sequence. The test `rfind(prefix, 0) == 0` looks only at index 0, so a prefix found
// further into a call does not count.
std::vector<std::wstring> Matching(const std::vector<std::wstring>& calls, const std::wstring& prefix)
{
    std::vector<std::wstring> found;
    for (const std::wstring& call : calls)
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    return found;
}

} // namespace

TEST_F(W32FlashMoviePlayerTest, FramesFollowThePositionAtTheHeaderRate)
{
    // The high byte of the rate holds the whole frames per second: 0x19 is 25, so 100 frames last
    // 4 seconds.
    auto player = OpenMovie(0x1900);  // 25 frames per second, 100 frames
    EXPECT_EQ(player->GetDuration(), 4.0);
    EXPECT_EQ(player->GetOut(), 4.0);
    EXPECT_EQ(player->GetPlayerName(), L"Flash Player ActiveX 9.45");
    EXPECT_EQ(player->GetInfo(), L"Flash 8");
    EXPECT_EQ(player->GetKind(), VisualKindFlash);
    ASSERT_TRUE(player->Start());

    // The frame is the position times 25, rounded down and held within 0 to 99: 1.99 s gives 49.75
    // and so frame 49, while 4.5 s gives 112.5 and so the last frame, 99. NaN has no order and
    // must still land on a valid frame, here 0.
    const struct {
        double position;
        int frame;
    } cases[] = {
        {1.99, 49}, {4.5, 99}, {-1, 0}, {0.04, 1}, {1e300, 99}, {-1e300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 99},
    };
    for (const auto& c : cases) {
        player->ShowFrameAt(c.position);
        // Each position makes a frame ready and reading it through ShownFrame uses it up, so the
        // flag is true before the read and false after it. Swapping these lines would break the
        // test.
        EXPECT_TRUE(player->IsFrameReady()) << c.position;
        EXPECT_EQ(ShownFrame(*player), c.frame) << c.position;
        EXPECT_FALSE(player->IsFrameReady()) << c.position;
    }
    PixelBuffer* frame = player->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 640);
    EXPECT_EQ(frame->GetHeight(), 480);
    EXPECT_EQ(frame->GetBytesPerRow(), 3 * 640);
    EXPECT_EQ(frame->GetPixelKind(), PixelKindBgr24);
    // The last byte of the picture: row 479, byte 3 * 639 + 2 = 1919 of the 1920 in a row.
    // Reaching it shows that the drawing covers the full height and width with no padding at the
    // row's end.
    EXPECT_EQ(frame->GetRow(479)[3 * 639 + 2], 0x5A);
    player->Stop();
}

TEST_F(W32FlashMoviePlayerTest, FrameCountAndRateAtTheirLimits)
{
    // Only the whole part of the rate counts. 0x0C80 is 12.5 and reads as 12, so 0.5 s falls on
    // frame 6 and ten frames last 10/12 s. 0x0080 is 0.5 and reads as 0, which would leave nothing
    // to divide by; there the duration is one second for each of the 7 frames.
    const struct {
        std::int32_t totalFrames;
        std::uint16_t rate;
        double duration;
        double position;
        int frame;
    } cases[] = {
        {0, 0x1900, 1.0 / 25, 3, 0},    // no frames: one
        {7, 0x0080, 7, 3, 0},           // below one frame a second: a second a frame, first frame only
        {10, 0x0C80, 10.0 / 12, 0.5, 6}, // 12.5 frames a second read as 12
    };
    for (const auto& c : cases) {
        // Set before the open, because the duration checked right after it already depends on the
        // frame count.
        movie->totalFrames = c.totalFrames;
        auto player = OpenMovie(c.rate);
        EXPECT_DOUBLE_EQ(player->GetDuration(), c.duration) << c.totalFrames;
        EXPECT_GE(player->GetFrameCount(), 1);
        ASSERT_TRUE(player->Start());
        player->ShowFrameAt(c.position);
        EXPECT_EQ(ShownFrame(*player), c.frame) << c.totalFrames;
    }
}

TEST_F(W32FlashMoviePlayerTest, AMovieWithItsOwnDurationStaysOnItsFirstFrame)
{
    // The movie's own duration replaces the one worked out from frames and rate. The position
    // variable is empty but present, which is enough for the player to write to it.
    movie->variables = {{L"duration", L"12.5"}, {L"position", L""}};
    auto player = OpenMovie();
    EXPECT_EQ(player->GetDuration(), 12.5);
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(3);
    EXPECT_EQ(ShownFrame(*player), 0);
    // At 3 s the player leaves the timeline on frame 0 and hands the time to the movie as text
    // with three decimals.
    EXPECT_EQ(movie->Variable(L"position"), L"3.000");
}

TEST_F(W32FlashMoviePlayerTest, TheMovieHearsWhenItRunsAndHasNoFrameWhileStopped)
{
    // The variable has to exist for the player to report its running state, even though it holds
    // no text yet.
    movie->variables = {{L"isrunning", L""}};
    auto player = OpenMovie();
    EXPECT_EQ(player->GetFrame(), nullptr);
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(1);
    PixelBuffer* first = player->GetFrame();
    EXPECT_NE(first, nullptr);
    player->Stop();
    EXPECT_EQ(player->GetFrame(), nullptr);
    player->ShowFrameAt(2);  // stopped: nothing to draw into
    EXPECT_EQ(player->GetFrame(), nullptr);
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(2);
    EXPECT_EQ(ShownFrame(*player), 50);
    player->Stop();
    // One report for each start and each stop, in that order. The ShowFrameAt call made while
    // stopped adds none.
    EXPECT_EQ(Matching(movie->CallNames(), L"SetVariable isrunning"),
              (std::vector<std::wstring>{L"SetVariable isrunning=true", L"SetVariable isrunning=false",
                                         L"SetVariable isrunning=true", L"SetVariable isrunning=false"}));
}

TEST_F(W32FlashMoviePlayerTest, AnEmptyVariableIsPresentButReadsNothing)
{
    movie->variables = {{L"empty", L""}, {L"full", L"7"}};
    auto player = OpenMovie();
    // Starts with text in it, so that the check below proves a failed read clears the output and
    // does not just leave it alone.
    std::wstring text = L"stale";
    EXPECT_TRUE(player->HasVariable(L"empty"));
    EXPECT_FALSE(player->GetVariable(L"empty", text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(player->GetVariable(L"full", text));
    EXPECT_EQ(text, L"7");
    EXPECT_FALSE(player->HasVariable(L"absent"));
    EXPECT_FALSE(player->GetVariable(L"absent", text));
}

TEST_F(W32FlashMoviePlayerTest, AFailedOpenStepFailsTheOpen)
{
    // The first three rows each make one control call fail, and the player keeps that call's
    // result. In the last row the ready state is 3 instead of complete, and the result is -1.
    const struct {
        const wchar_t* failing;
        std::int32_t readyState;
        std::int32_t lastResult;
    } cases[] = {
        {L"LoadMovie", flash::kReadyStateComplete, flash::kFailed},
        {L"PutScaleMode", flash::kReadyStateComplete, flash::kFailed},
        {L"GetTotalFrames", flash::kReadyStateComplete, flash::kFailed},
        {L"", 3, -1},  // still loading
    };
    for (const auto& c : cases) {
        movie->failing = {c.failing};
        movie->readyState = c.readyState;
        W32FlashMoviePlayer player(WriteMovie("movie.swf", 0x1900));
        EXPECT_FALSE(player.OpenIfNeeded()) << c.failing;
        EXPECT_EQ(player.GetLastResult(), c.lastResult) << c.failing;
    }
    // With the fake working again, only the file itself can make the next open fail: it has "GIF"
    // as its signature.
    movie->failing.clear();
    movie->readyState = flash::kReadyStateComplete;
    WriteSwf(movies.File("picture.swf"), SwfFile("GIF", 8, 50000, SwfBody(15, 0x1900, 100)));
    W32FlashMoviePlayer notMovie(movies.WideFile("picture.swf"));
    EXPECT_FALSE(notMovie.OpenIfNeeded());
}

TEST_F(W32FlashMoviePlayerTest, EveryControlCallIsMadeOnTheUserInterfaceThread)
{
    movie->variables = {{L"isrunning", L""}, {L"position", L""}};
    W32FlashMoviePlayer player(WriteMovie("movie.swf", 0x1900));
    std::atomic<bool> opened{false};
    std::atomic<bool> openResult{false};
    // Opening from another thread makes its control calls wait for this one, which acts as the
    // user-interface thread. ServeUntil therefore has to come before join; joining first would
    // leave both threads waiting.
    std::thread loader([&] {
        openResult = player.OpenIfNeeded();
        opened = true;
    });
    ASSERT_TRUE(application->ServeUntil([&] { return opened.load(); }));
    loader.join();
    ASSERT_TRUE(openResult.load());

    ASSERT_TRUE(player.Acquire(true));  // the worker starts it
    player.Tick(1.0, false);             // the first step only notes the time
    player.Tick(2.0, false);             // the worker shows the frame at 1 s
    EXPECT_TRUE(application->ServeUntil([&] { return movie->Variable(L"position") == L"1.000"; }));
    player.Release();
    player.CloseIfOpen();

    // Taken after Release and CloseIfOpen, so the calls made while stopping and closing are
    // checked too.
    const auto calls = movie->Calls();
    // Makes sure that the worker really showed a frame; without one the loop below could pass on
    // the opening calls alone.
    EXPECT_FALSE(Matching(movie->CallNames(), L"GotoFrame").empty());
    for (const auto& call : calls)
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << std::string(call.name.begin(), call.name.end());
}

TEST_F(W32FlashMoviePlayerTest, AStopDuringAnUploadWaitsForIt)
{
    auto player = OpenMovie();
    std::atomic<bool> stop{false};
    std::atomic<int> uploads{0};
    std::atomic<unsigned> checksum{0};
    // Reads every row of the frame under the frame lock, as an upload does.
    std::thread render([&] {
        while (!stop.load()) {
            // The frame pointer is fetched and used inside one lock, since Stop takes the frame
            // away. Between a stop and the next start GetFrame returns null and the round is not
            // counted.
            player->LockFrame();
            if (PixelBuffer* frame = player->GetFrame()) {
                unsigned sum = 0;
                for (std::int32_t row = 0; row < frame->GetHeight(); ++row)
                    for (std::int32_t i = 0; i < frame->GetBytesPerRow(); i += 61)
                        sum += frame->GetRow(row)[i];
                checksum += sum;
                ++uploads;
            }
            player->UnlockFrame();
        }
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(player->Start());
        player->ShowFrameAt(0.04 * i);
        // Stop once the render thread is at the frame, so that the stop meets
        // an upload under way.
        const int seen = uploads.load();
        // The count read just before has to change, so each of the 20 rounds sees at least one new
        // upload before its stop. If the wait runs out after 10 seconds the loop goes on, and the
        // total checked at the end can fall short.
        WaitUntil([&] { return uploads.load() != seen; }, std::chrono::seconds(10));
        player->Stop();
    }
    stop = true;
    render.join();
    EXPECT_GE(uploads.load(), 20);
}

TEST_F(W32FlashMoviePlayerTest, TheLoaderNeedsARecentControl)
{
    const struct {
        std::int32_t version;  // 0: no control registered
        bool ready;
        const wchar_t* message;
    } cases[] = {
        {0, false, L"Could not detect Macromedia Flash version from Windows Registry. Flash player not installed ?"},
        {5, false, L"Flash player version is too old: 5"},
        {6, true, nullptr},
    };
    for (const auto& c : cases) {
        // The old fake must be gone before the next one registers. Assigning alone would build the
        // new one first and destroy the old one after it.
        control.reset();
        if (c.version)
            control = std::make_unique<ScopedFakeFlashControl>(c.version);
        trace->Clear();
        W32FlashMovieLoader loader;
        EXPECT_EQ(loader.Init(0), c.ready) << c.version;
        EXPECT_EQ(trace->LogLines(), c.message ? std::vector<std::wstring>{c.message} : std::vector<std::wstring>{})
            << c.version;
        // A value no control reports: without a control the call returns -1 and leaves it
        // untouched. Version 5 is still read successfully; it is the loader that turns it down.
        std::int32_t version = -7;
        EXPECT_EQ(GetFlashControlVersion(version), c.version ? 0 : -1);
        EXPECT_EQ(version, c.version ? c.version : -7);
        loader.Exit();
        // Which kinds the loader accepts does not depend on whether Init succeeded, so this holds
        // in all three rows.
        EXPECT_TRUE(loader.Accepts(MediaFlash));
        EXPECT_FALSE(loader.Accepts(MediaMpeg));
    }
}

TEST_F(W32FlashMoviePlayerTest, TheServiceOpensFlashMoviesOnlyWithAControl)
{
    VisualSourceService* service = VisualSourceService::GetInstance();
    service->InstallHandlers(false);
    // The plug-in host's loader comes first under the same id; without a
    // plug-in library the control's loader opens the movie.
    VisualHandler* first = service->FindHandler(MakeFourCC("SWF_"));
    ASSERT_NE(first, nullptr);
    Path path(WriteMovie("movie.swf", 0x1900));
    ASSERT_EQ(path.GetKind(), MediaFlash);

    std::unique_ptr<VisualSource> source(service->CreateSource(path));
    ASSERT_NE(source, nullptr);
    auto* loader = dynamic_cast<W32FlashMovieLoader*>(source->GetLoader());
    ASSERT_NE(loader, nullptr);
    // Both loaders answer to the same id, so comparing the pointers is what shows that the second
    // one opened the movie.
    EXPECT_NE(static_cast<VisualHandler*>(loader), first);
    EXPECT_EQ(source->GetKind(), VisualKindFlash);
    // The movie goes before the control it plays on is unregistered below.
    source.reset();

    control.reset();  // the production machine: no control at all
    EXPECT_FALSE(loader->Init(0));
    EXPECT_EQ(service->CreateSource(path), nullptr);
}
