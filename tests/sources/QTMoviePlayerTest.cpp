// The QuickTime player on movies made by the ffmpeg command: what it takes
// from the loaders before it and what it leaves to those after it, the
// picture formats, sound, the play range at its ends, and damaged files.
#include "QTFixture.h"

#include "core/FourCC.h"
#include "core/files/VexWxResourcesService.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/stills/ImageLoaders.h"
#include "sources/quicktime/QTMovieLoader.h"
#include "tests/support/TestPictures.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <random>

namespace {

// Adds only a suite name; the clock and the trace come from QTFixture. Movie time moves when a
// test advances that clock, so positions can be compared exactly.
struct QTMoviePlayerTest : QTFixture {};

TEST_F(QTMoviePlayerTest, AnH264MovieThatFFmpegRefusesPlaysHereInUyvy)
{
    VisualSourceService* service = VisualSourceService::GetInstance();
    // Neither pointer is kept: constructing the loaders is all the test does before asking the
    // service for a source. The ffmpeg loader has to be there, or the id check below would pass
    // whatever ffmpeg makes of the file.
    new FFMPEGMovieLoader;
    new QTMovieLoader;
    Path path(Wide(H264Movie()).c_str());
    std::unique_ptr<VisualSource> source(service->CreateSource(path));
    ASSERT_TRUE(source);
    // Ids are four characters, so the short name is padded with two spaces.
    EXPECT_EQ(source->GetLoader()->GetId(), MakeFourCC("QT  "));
    auto* player = dynamic_cast<QTMoviePlayer*>(source.get());
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->IsRgb());
    EXPECT_EQ(player->GetInfo(), L"H.264");
    EXPECT_NEAR(player->GetDuration(), 2.0, 0.01);
    EXPECT_EQ(player->GetWidth(), 32);

    ASSERT_TRUE(source->Acquire(true));
    source->Tick(1, true);
    EXPECT_NEAR(ShownValue(*player), TestMedia::RampLuma(0), 2);
    // QuickTime draws at the step after the time moved; the next step copies.
    (*clock)->Advance(1000);
    source->Tick(2, true);
    source->Tick(3, true);
    player->LockFrame();
    EXPECT_TRUE(player->IsFrameReady());
    PixelBuffer* frame = player->GetFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPixelKind(), PixelKindUyvy);
    // UYVY stores U, Y, V, Y, so byte 1 is the first pixel's luma. At 10 pictures a second, 1000
    // ms lands on frame 10. The tolerance of 2 leaves room for lossy coding.
    EXPECT_NEAR(frame->GetData()[1], TestMedia::RampLuma(10), 2);
    player->UnlockFrame();
    EXPECT_NEAR(player->GetCurrentTime(), 1.0, 0.001);
    source->Release();
}

TEST_F(QTMoviePlayerTest, TheRenderThreadNeverReadsThePixelsQuickTimeDrawsInto)
{
    auto player = Open(H264Movie());
    ASSERT_TRUE(player->IsOpen());
    ASSERT_TRUE(player->Start());
    // Before QuickTime's first drawing the frame is the black output frame,
    // which is only written under the frame lock: the same frame as later.
    player->LockFrame();
    // The pointer outlives the lock, but it is only compared later, never read through.
    PixelBuffer* first = player->GetFrame();
    player->UnlockFrame();
    ASSERT_TRUE(first);
    // The render thread reads the frame's pixels, as an upload does, between
    // every two clock steps.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // A byte is 0 to 255, so -1 can only mean that the render thread has read nothing yet.
    std::atomic<int> lastByte{-1};
    std::thread render([&] {
        while (!done.load()) {
            player->LockFrame();
            if (PixelBuffer* frame = player->GetFrame()) {
                // Reading the last byte also checks that the buffer really is as long as
                // GetByteCount says.
                lastByte.store(frame->GetData()[frame->GetByteCount() - 1]);
                ++reads;
            }
            player->UnlockFrame();
        }
    });
    for (int step = 0; step < 10; ++step) {
        // Holds the step back until the render thread has counted one more read: with 7 reads
        // before, it waits for the 8th. Without this all ten steps could pass before the thread
        // had run at all.
        for (const int before = reads.load(); reads.load() == before;)
            std::this_thread::yield();
        Step(*player, 100);
    }
    // Must come before the join, since the render loop ends on nothing else.
    done.store(true);
    render.join();
    EXPECT_GE(lastByte.load(), 0);
    player->LockFrame();
    // The same pointer after ten steps shows that the player keeps handing out its one output
    // frame rather than swapping buffers.
    EXPECT_EQ(player->GetFrame(), first);
    player->UnlockFrame();
    player->Stop();
}

TEST_F(QTMoviePlayerTest, APictureLargerThanTheLargestTextureIsRefused)
{
    // Only the width is excessive, so one side over the limit is enough for a refusal.
    const std::string wide = Movie("wide.mov", Ramp(8200, 16, 10, 2, {"-c:v", "png"}));
    auto player = Open(wide);
    // A refused movie still yields a player object; IsOpen is what tells.
    EXPECT_FALSE(player->IsOpen());
    EXPECT_TRUE(trace->HasPrefix(L"QuickTime: movie " + Wide(wide) + L" is 8200 x 16 pixels"));
}

TEST_F(QTMoviePlayerTest, APngMoviePlaysInRgb)
{
    auto player = Open(Movie("png.mov", Ramp(32, 32, 10, 20, {"-c:v", "png"})));
    ASSERT_TRUE(player->IsOpen());
    EXPECT_TRUE(player->IsRgb());
    EXPECT_EQ(player->GetInfo(), L"PNG");
    ASSERT_TRUE(player->Start());
    Step(*player, 0);
    const int first = ShownValue(*player);
    Step(*player, 1500);
    // The clock stands still here: the step before had QuickTime draw frame 15, and this one
    // copies it to the output frame.
    Step(*player, 0);
    player->LockFrame();
    PixelBuffer* frame = player->GetFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPixelKind(), PixelKindBgra32);
    player->UnlockFrame();
    // Grey 16 + 4n in video range: frame 15 is about 70 in full range.
    EXPECT_NEAR(first, 0, 3);
    EXPECT_NEAR(ShownValue(*player), 70, 3);
    player->Stop();
}

TEST_F(QTMoviePlayerTest, AStillGifGoesToTheStillLoaderAndAnAnimatedOnePlays)
{
    // The still-image loader reads pictures through the resources service.
    EnsureImageHandlers();
    VexWxResourcesService::Install();
    VisualSourceService* service = VisualSourceService::GetInstance();
    new QTMovieLoader;
    new GIFLoader;
    struct Case {
        const char* name;
        int frames;
        FourCC loader;
    };
    // Both files have the same extension, so the number of pictures alone has to decide the
    // loader.
    const Case cases[] = {{"still.gif", 1, MakeFourCC("GIF ")}, {"animated.gif", 50, MakeFourCC("QT  ")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path(Wide(Movie(c.name, Ramp(32, 32, 10, c.frames, {}))).c_str());
        std::unique_ptr<VisualSource> source(service->CreateSource(path));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetLoader()->GetId(), c.loader);
    }
    VexResourcesService::Uninstall();

    // Opened directly, without the service and its loaders. 50 pictures at 10 a second make the 5
    // seconds expected below.
    auto player = Open(Movie("animated.gif", Ramp(32, 32, 10, 50, {})));
    ASSERT_TRUE(player->IsOpen());
    EXPECT_TRUE(player->IsRgb());
    EXPECT_NEAR(player->GetDuration(), 5.0, 0.05);
    ASSERT_TRUE(player->Start());
    Step(*player, 0);
    const int first = ShownValue(*player);
    Step(*player, 4000);
    Step(*player, 0);
    // At 4 s frame 40 shows, luma 16 + 160 = 176, about 186 in full range against about 0 for
    // frame 0. A margin of 100 leaves ample room for the GIF palette.
    EXPECT_GT(ShownValue(*player), first + 100);
    player->Stop();
}

TEST_F(QTMoviePlayerTest, WithoutQuickTimeSoundTheSoundTrackIsOffAndTheVolumeStays)
{
    // The sine source has no end of its own; -shortest cuts it to the ten pictures, one second.
    const std::string movie =
        Movie("sound.mov", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 10), "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=8000", "-frames:v", "10", "-shortest", "-c:v", "mjpeg",
                            "-c:a", "pcm_s16le"});
    // Finds the first track with sound, or null. Track indexes start at 1, so the loop runs up to
    // and including the count.
    const auto soundTrack = [](QTMoviePlayer& player) -> quicktime::Track* {
        for (std::int32_t i = 1; i <= player.GetMovie()->GetTrackCount(); ++i)
            if (player.GetMovie()->GetIndTrack(i)->HasCharacteristic(quicktime::kAudioCharacteristic))
                return player.GetMovie()->GetIndTrack(i);
        return nullptr;
    };

    // Set before Open, because the track is expected to be off as soon as the movie is open.
    QuicktimeService::GetInstance()->SetSoundFlag(false);
    auto silent = Open(movie);
    ASSERT_TRUE(silent->IsOpen());
    ASSERT_TRUE(soundTrack(*silent));
    EXPECT_FALSE(soundTrack(*silent)->IsEnabled());
    silent->SetVolume(0.5f);
    EXPECT_EQ(silent->GetVolume(), 1.0f);
    // Movie volume is fixed point with 0x100 as full, so 0.5 would have shown as 0x80.
    EXPECT_EQ(silent->GetMovie()->GetVolume(), 0x100);

    QuicktimeService::GetInstance()->SetSoundFlag(true);
    auto heard = Open(movie);
    ASSERT_TRUE(heard->IsOpen());
    EXPECT_TRUE(soundTrack(*heard)->IsEnabled());
    // The sign is dropped, so -0.5 becomes 0.5, or 0x80. Values above full are capped for the
    // movie: 3.0 gives 0x100.
    heard->SetVolume(-0.5f);
    EXPECT_EQ(heard->GetVolume(), 0.5f);
    EXPECT_EQ(heard->GetMovie()->GetVolume(), 0x80);
    heard->SetVolume(3.0f);
    EXPECT_EQ(heard->GetMovie()->GetVolume(), 0x100);
}

TEST_F(QTMoviePlayerTest, LoopingNearOutReportsJustPastItAndTheNextStepJumpsToIn)
{
    auto player = Open(H264Movie());
    ASSERT_TRUE(player->IsOpen());
    player->SetPlayMode(PlayModeLoop);
    player->SetRange(0.5, 1.5);
    ASSERT_TRUE(player->Start());
    EXPECT_DOUBLE_EQ(player->GetCurrentTime(), 0.5);
    // 0.5 + 0.95 = 1.45 s, still 0.05 short of out, yet the player already reports out + 0.01 =
    // 1.51. The jump to in waits for the next step.
    Step(*player, 950);
    EXPECT_DOUBLE_EQ(player->GetCurrentTime(), 1.51);
    Step(*player, 0);
    EXPECT_DOUBLE_EQ(player->GetCurrentTime(), 0.5);
    EXPECT_FALSE(player->HasReachedEnd());
    // The movie itself has moved too, not just the reported time: 300 units at 0.5 s is 600 units
    // a second.
    EXPECT_EQ(player->GetMovie()->GetTime(), 300);
    player->Stop();
}

TEST_F(QTMoviePlayerTest, OnceAndPingPongAtBothEndsOfNormalAndExcludedRanges)
{
    struct Case {
        const char* name;
        PlayMode mode;
        float speed;
        // With in greater than out, the stretch between them is skipped and the rest plays.
        double in, out;
        double shown;  // where the step finds the movie
        bool ended;
        // A factor on the speed, not an absolute direction: speed -1 with direction -1 runs
        // forward.
        std::int32_t direction;
        double position;  // after the step
    };
    // Once ends where the movie was found in a normal range, while ping-pong turns round and goes
    // back to the end it crossed. Inside an excluded stretch both modes return to the edge where
    // play entered: found at 1.0 with in 1.5 and out 0.5, forward play goes to 0.5 and backward
    // play to 1.5.
    const Case cases[] = {
        {"once, forward, past out", PlayModeOnce, 1, 0.5, 1.5, 1.7, true, 1, 1.7},
        {"once, backward, before in", PlayModeOnce, -1, 0.5, 1.5, 0.3, true, 1, 0.3},
        {"ping-pong, forward, past out", PlayModePingPong, 1, 0.5, 1.5, 1.7, false, -1, 1.5},
        {"ping-pong, backward, before in", PlayModePingPong, -1, 0.5, 1.5, 0.3, false, -1, 0.5},
        {"once, inside the range", PlayModeOnce, 1, 0.5, 1.5, 1.0, false, 1, 1.0},
        {"excluded, once, forward", PlayModeOnce, 1, 1.5, 0.5, 1.0, true, 1, 0.5},
        {"excluded, once, backward", PlayModeOnce, -1, 1.5, 0.5, 1.0, true, 1, 1.5},
        {"excluded, ping-pong, forward", PlayModePingPong, 1, 1.5, 0.5, 1.0, false, -1, 0.5},
        {"excluded, ping-pong, backward", PlayModePingPong, -1, 1.5, 0.5, 1.0, false, -1, 1.5},
        {"excluded, once, outside the stretch", PlayModeOnce, 1, 1.5, 0.5, 1.7, false, 1, 1.7},
    };
    const std::string movie = H264Movie();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case, so that no direction or end state carries over.
        auto player = Open(movie);
        ASSERT_TRUE(player->IsOpen());
        player->SetPlayMode(c.mode);
        player->SetRange(c.in, c.out);
        player->ApplySpeed(c.speed);
        ASSERT_TRUE(player->Start());
        // Comes after Start, which would otherwise set the position itself. The step of 0 then
        // applies the range rules without moving the time.
        player->ShowFrameAt(c.shown);
        Step(*player, 0);
        EXPECT_EQ(player->HasReachedEnd(), c.ended);
        EXPECT_EQ(player->GetDirection(), c.direction);
        EXPECT_NEAR(player->GetCurrentTime(), c.position, 1e-9);
        if (c.ended) {
            player->LockFrame();
            EXPECT_TRUE(player->IsFrameReady());
            player->UnlockFrame();
        }
        // The rate QuickTime runs at follows the direction.
        if (!c.ended) {
            // Compares signs only. Ping-pong from speed -1 has direction -1, product 1, so the
            // rate must be positive.
            EXPECT_EQ(player->GetMovie()->GetRate() > 0, c.speed * float(c.direction) > 0);
        }
        player->Stop();
    }
}

TEST_F(QTMoviePlayerTest, DamagedAndForeignFilesAreRefused)
{
    TempDir folder;
    const Bytes whole = ReadBytes(H264Movie());
    // Makes sure that half the file is still real data and not just another empty case.
    ASSERT_GT(whole.size(), 100u);
    WriteBytes(folder.File("truncated.mov"), Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(28);
    Bytes noise(8192);
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>(random());
    // The same bytes under four extensions: a familiar name must not get noise accepted.
    for (const char* name : {"noise.mov", "noise.gif", "noise.mpg", "noise.avi"})
        WriteBytes(folder.File(name), noise);
    WriteBytes(folder.File("empty.mov"), {});
    // The last name, missing.mov, is deliberately never written.
    for (const char* name : {"truncated.mov", "noise.mov", "noise.gif", "noise.mpg", "noise.avi", "empty.mov",
                             "missing.mov"}) {
        SCOPED_TRACE(name);
        auto player = Open(folder.File(name));
        EXPECT_FALSE(player->IsOpen());
        EXPECT_EQ(player->GetMovie(), nullptr);
    }
}

} // namespace
