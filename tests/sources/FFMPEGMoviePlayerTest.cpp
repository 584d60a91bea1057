// The FFmpeg movie player on movies made by the ffmpeg command: which files
// it takes and which it leaves to the loaders after it, the duration
// estimate and its correction at the end, forward reading against seeking,
// the output layouts, damaged and changing files, and the thumbnail.
//
// Most movies are grey ramps whose frame n has luma 16 + 4n, so every shown
// picture tells which frame it is.
#include "SourcesFixture.h"

#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/FFmpegLog.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Frames of a ramp at the rate, encoded as the codec arguments say.
Args Ramp(int width, int height, int rate, int frames, const Args& codec)
{
    Args args{"-f", "lavfi", "-i", TestMedia::LumaRamp(width, height, rate), "-frames:v", std::to_string(frames)};
    args.insert(args.end(), codec.begin(), codec.end());
    return args;
}

// The same with a sound track.
Args RampWithSound(int width, int height, int rate, int frames, const Args& codec)
{
    Args args{"-f", "lavfi", "-i", TestMedia::LumaRamp(width, height, rate), "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=8000", "-frames:v", std::to_string(frames), "-shortest"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.insert(args.end(), {"-c:a", "pcm_s16le"});
    return args;
}

const Args kMpeg4{"-c:v", "mpeg4", "-q:v", "1", "-g", "10"};
const Args kMjpeg{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"};

// Takes every movie kind after the FFmpeg loader: what reaches it was refused.
class LaterLoader : public VisualHandler {
public:
    LaterLoader() : VisualHandler(MakeFourCC("LATE"), L"later loader") {}
    VisualSource* CreateSource(Path&) override
    {
        auto* source = new FakeVisualSource(VisualKindMovie);
        source->SetLoader(this);
        return source;
    }
    bool Accepts(MediaKind kind) override { return kind == MediaAvi || kind == MediaQuickTime || kind == MediaMpeg; }
};

struct FFMPEGMoviePlayerTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        FFMPEGMovieLoader::SetQuickTimeAudioAllowed(true);
    }
    void TearDown() override
    {
        FFMPEGMovieLoader::SetQuickTimeAudioAllowed(true);
        SourcesFixture::TearDown();
    }

    static std::string Movie(const std::string& name, const Args& args)
    {
        const std::string path = TestMedia::Make(name, args);
        EXPECT_FALSE(path.empty()) << "ffmpeg could not make " << name;
        return path;
    }
    // The ramp most tests play: 55 frames at 10 per second, a key frame every second.
    static std::string RampMovie() { return Movie("ramp.avi", Ramp(32, 32, 10, 55, kMpeg4)); }

    std::unique_ptr<FFMPEGMoviePlayer> Open(const std::string& path, bool mpegFamily = true)
    {
        auto player = std::make_unique<FFMPEGMoviePlayer>(Wide(path), mpegFamily);
        opened = player->OpenIfNeeded();
        return player;
    }

    // The luma that the top-left pixel of the shown frame, a grey of 32-bit
    // pixels, was decoded from; -1 without a frame.
    static int ShownLuma(FFMPEGMoviePlayer& player)
    {
        player.LockFrame();
        PixelBuffer* frame = player.GetFrame();
        const int luma =
            frame && frame->GetPixelKind() == PixelKindBgra32 ? TestMedia::LumaOfGrey(frame->GetData()[1]) : -1;
        player.UnlockFrame();
        return luma;
    }

    bool opened = false;
};

TEST_F(FFMPEGMoviePlayerTest, CodecsLeftToOtherBackEndsReachTheNextLoader)
{
    struct Case {
        const char* name;
        Args recipe;
        bool mpegFamily;
        bool quickTimeAudio;
        bool taken;
    };
    const Args h264{"-c:v", "libx264", "-preset", "ultrafast"};
    const Args dv{"-f", "lavfi", "-i", TestMedia::LumaRamp(720, 576, 25), "-frames:v", "5", "-c:v", "dvvideo"};
    const Case cases[] = {
        {"h264.avi", Ramp(32, 32, 25, 5, h264), true, true, false},
        {"mpeg1.avi", Ramp(32, 32, 25, 5, {"-c:v", "mpeg1video"}), true, true, false},
        {"raw.avi", Ramp(32, 32, 25, 5, {"-c:v", "rawvideo"}), true, true, false},
        {"mpeg4.avi", Ramp(32, 32, 25, 5, kMpeg4), true, true, true},
        {"mpeg4.avi", Ramp(32, 32, 25, 5, kMpeg4), false, true, false},
        {"msmpeg4v2.avi", Ramp(32, 32, 25, 5, {"-c:v", "msmpeg4v2"}), true, true, true},
        {"msmpeg4v2.avi", Ramp(32, 32, 25, 5, {"-c:v", "msmpeg4v2"}), false, true, false},
        {"msmpeg4v3.avi", Ramp(32, 32, 25, 5, {"-c:v", "msmpeg4"}), true, true, true},
        {"msmpeg4v3.avi", Ramp(32, 32, 25, 5, {"-c:v", "msmpeg4"}), false, true, false},
        {"mjpeg-sound.mov", RampWithSound(32, 32, 10, 5, kMjpeg), true, true, true},
        {"mjpeg-sound.mov", RampWithSound(32, 32, 10, 5, kMjpeg), true, false, false},
        {"mjpeg.mov", Ramp(32, 32, 25, 5, kMjpeg), false, false, true},
        {"dv.mov", dv, false, true, true},
        {"h264.mov", Ramp(32, 32, 25, 5, h264), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mpegFamily ? " mpeg family on" : " mpeg family off") +
                     (c.quickTimeAudio ? ", QuickTime sound here" : ", QuickTime sound elsewhere"));
        DeleteSingleton<VisualSourceService>();
        VisualSourceService* service = VisualSourceService::GetInstance();
        auto* loader = new FFMPEGMovieLoader;
        loader->SetMpegFamilyOption(c.mpegFamily);
        new LaterLoader;
        FFMPEGMovieLoader::SetQuickTimeAudioAllowed(c.quickTimeAudio);
        Path path(Wide(Movie(c.name, c.recipe)).c_str());
        std::unique_ptr<VisualSource> source(service->CreateSource(path));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetLoader() == loader, c.taken);
        if (c.taken) {
            EXPECT_EQ(source->GetPlayerName(), L"FFMPEG Player");
            EXPECT_GT(source->GetWidth(), 0);
        }
    }
}

TEST_F(FFMPEGMoviePlayerTest, InstallHandlersRegistersTheLoaderAndSetsItsOption)
{
    VisualSourceService::GetInstance()->InstallHandlers(false);
    auto* loader = dynamic_cast<FFMPEGMovieLoader*>(VisualSourceService::GetInstance()->FindHandler(MakeFourCC("FFMG")));
    ASSERT_TRUE(loader);
    EXPECT_FALSE(loader->GetMpegFamilyOption());
    EXPECT_TRUE(loader->Accepts(MediaAvi) && loader->Accepts(MediaQuickTime) && loader->Accepts(MediaMpeg));
    EXPECT_FALSE(loader->Accepts(MediaWindowsMedia));
}

TEST_F(FFMPEGMoviePlayerTest, FFmpegWarningsReachTheDebugTraceAsText)
{
    InstallFFmpegLogHook();
    av_log(nullptr, AV_LOG_WARNING, "%s\n", "100%d %ls done");
    av_log(nullptr, AV_LOG_ERROR, "broken ");
    av_log(nullptr, AV_LOG_ERROR, "stream\n");
    av_log(nullptr, AV_LOG_INFO, "chatter\n");
    EXPECT_EQ(trace->DebugLines(), (std::vector<std::wstring>{L"FFmpeg: 100%d %ls done",
                                                              L"FFmpeg: broken stream"}));
}

TEST_F(FFMPEGMoviePlayerTest, AFileThatCannotSeekPastItsEndIsMeasuredByReadingOn)
{
    // Seeks up to 100 s go through, so the file can still go back to its
    // start; the length is the one the seek would have found, not 600 s.
    FFMPEGMoviePlayer::SetFailingSeeksFrom(100 * 1000000LL);
    auto player = Open(Movie("length.avi", Ramp(16, 16, 5, 49, kMpeg4)));
    FFMPEGMoviePlayer::SetFailingSeeksFrom(INT64_MAX);
    ASSERT_TRUE(opened);
    EXPECT_NEAR(player->GetDuration(), 10.04, 1e-9);
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(9.9);
    EXPECT_NEAR(player->GetDuration(), 9.64, 1e-9);
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, DurationRoundsUpAndTheEndShortensIt)
{
    struct Case {
        int frames;          // at 5 per second: the last one at (frames - 1) / 5 s
        double estimated;    // after opening
        double afterTheEnd;  // once the last picture was decoded
    };
    const Case cases[] = {{49, 10.04, 9.64}, {48, 10.04, 9.44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto player = Open(Movie("length.avi", Ramp(16, 16, 5, c.frames, kMpeg4)));
        ASSERT_TRUE(opened);
        EXPECT_NEAR(player->GetDuration(), c.estimated, 1e-9);
        EXPECT_NEAR(player->GetOut(), c.estimated, 1e-9);
        ASSERT_TRUE(player->Start());
        player->ShowFrameAt(9.9);
        EXPECT_NEAR(player->GetDuration(), c.afterTheEnd, 1e-9);
        EXPECT_NEAR(player->GetOut(), c.afterTheEnd, 1e-9);
        player->Stop();
    }
}

TEST_F(FFMPEGMoviePlayerTest, ReadsForwardOneSecondAheadAndSeeksFurtherOrBack)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    EXPECT_EQ(player->GetInfo(), L"mpeg4");
    ASSERT_TRUE(player->Start());
    EXPECT_EQ(ShownLuma(*player), TestMedia::RampLuma(0));

    struct Step {
        double position;
        bool seeks;
        int frame;
    };
    const Step steps[] = {{1.0, false, 10}, {4.0, true, 40}, {2.0, true, 20}, {2.5, false, 25}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        const int seeks = player->GetSeekCount();
        player->ShowFrameAt(s.position);
        EXPECT_EQ(player->GetSeekCount() - seeks, s.seeks ? 1 : 0);
        EXPECT_EQ(ShownLuma(*player), TestMedia::RampLuma(s.frame));
        EXPECT_DOUBLE_EQ(player->GetCurrentTime(), s.position);
    }

    // 5 ms further shows the same picture without decoding.
    const int pictures = player->GetPictureCount(), seeks = player->GetSeekCount();
    player->ShowFrameAt(2.505);
    EXPECT_EQ(player->GetPictureCount(), pictures);
    EXPECT_EQ(player->GetSeekCount(), seeks);
    EXPECT_FALSE(player->IsFrameReady());
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, JumpsInProgramStreamsShowTheFrameOfTheirTime)
{
    // 10 s of MPEG-2 at 30 frames a second in 12-frame groups, whose frame n
    // has luma 16 + 4 (n mod 50). Small packs give every picture a time
    // stamp of its own, as in full-size video; the file has no index, so a
    // seek lands where the time stamp lies, inside a group.
    const std::string ramp = "color=c=black:s=64x48:r=30,format=yuv420p,geq=lum='16+mod(N\\,50)*4':cb=128:cr=128";
    auto player = Open(Movie("gops.mpg", {"-f", "lavfi", "-i", ramp, "-frames:v", "300", "-c:v", "mpeg2video",
                                          "-q:v", "2", "-g", "12", "-bf", "2", "-sc_threshold", "1000000000",
                                          "-packetsize", "128", "-f", "mpeg"}));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Start());
    // Into the middle of a group, back, near the end, and forward again.
    for (int frame : {150, 15, 297, 99, 210, 245}) {
        SCOPED_TRACE(frame);
        player->ShowFrameAt(frame / 30.0);
        EXPECT_NEAR(ShownLuma(*player), 16 + 4 * (frame % 50), 1);
    }
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, IntraOnlyMoviesSeekForEveryPosition)
{
    // The seek rounds to the nearest tenth of a second, the file's time
    // base: from a target past half a tick it lands on the next picture,
    // which is the one to show, decoded alone; before half a tick it lands
    // on the picture before, and reads one more.
    struct Step {
        double position;
        int frame;
        int pictures;
    };
    const Step steps[] = {{0.5, 5, 1}, {0.56, 6, 1}, {1.23, 13, 2}, {2.75, 28, 1}, {1.85, 19, 1}};
    auto player = Open(Movie("ramp-mjpeg.avi", Ramp(32, 32, 10, 30, kMjpeg)));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Start());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        const int seeks = player->GetSeekCount(), pictures = player->GetPictureCount();
        player->ShowFrameAt(s.position);
        EXPECT_EQ(player->GetSeekCount(), seeks + 1);
        EXPECT_EQ(player->GetPictureCount() - pictures, s.pictures);
        EXPECT_NEAR(ShownLuma(*player), TestMedia::RampLuma(s.frame), 2);
    }
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, OutputRowsArePaddedTo32Bytes)
{
    // 4:2:0 goes through the players' own formula, 4:2:2 through FFmpeg's
    // converter, which brings video range to full range.
    struct Case {
        const char* name;
        Args codec;
        int grey;
    };
    const Case cases[] = {
        {"wide-yuv420.avi", kMpeg4, 89},
        {"wide-yuv422.avi", {"-c:v", "huffyuv", "-pix_fmt", "yuv422p"}, 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = Open(Movie(c.name, Ramp(100, 16, 10, 25, c.codec)));
        ASSERT_TRUE(opened);
        ASSERT_TRUE(player->Start());
        player->ShowFrameAt(2.0);
        player->LockFrame();
        PixelBuffer* frame = player->GetFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetWidth(), 100);
        EXPECT_EQ(frame->GetHeight(), 16);
        EXPECT_EQ(frame->GetPixelKind(), PixelKindBgra32);
        EXPECT_EQ(frame->GetBytesPerRow(), 416);
        // The last pixel of the last row: frame 20, luma 96.
        const std::uint8_t* last = frame->GetRow(15) + 396;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(last[channel], c.grey, 2) << channel;
        player->UnlockFrame();
        player->Stop();
    }
}

TEST_F(FFMPEGMoviePlayerTest, APictureSizeChangeMidStreamScalesIntoTheSameOutput)
{
    const std::string small = Movie("small.avi", Ramp(160, 120, 25, 25, kMjpeg));
    const std::string large = Movie("large.avi", Ramp(320, 240, 25, 25, kMjpeg));
    const std::string list = TestMedia::Folder() + "/sizes.ffconcat";
    {
        std::ofstream out(list + ".part" + std::to_string(getpid()));
        out << "ffconcat version 1.0\nfile '" << small << "'\nfile '" << large << "'\n";
    }
    std::rename((list + ".part" + std::to_string(getpid())).c_str(), list.c_str());
    auto player = Open(Movie("sizes.avi", {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy"}));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Start());
    for (int frame = 0; frame < 50; frame += 3) {
        SCOPED_TRACE(frame);
        player->ShowFrameAt(frame * 0.04);
        EXPECT_NEAR(ShownLuma(*player), TestMedia::RampLuma(frame % 25), 3);
        EXPECT_EQ(player->GetWidth(), 160);
    }
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, DamagedFilesAreRefusedOrPlayWithoutHarm)
{
    TempDir dir;
    const Bytes ramp = ReadBytes(RampMovie());

    // Random bytes under a movie's name: refused, with the reason.
    Bytes noise(4096);
    std::srand(7);
    std::generate(noise.begin(), noise.end(), [] { return static_cast<unsigned char>(std::rand()); });
    WriteBytes(dir.File("noise.avi"), noise);
    Open(dir.File("noise.avi"));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(trace->HasPrefix(L"FFMPEG: ")) << "no reason given";

    // Cut short: whatever opens plays to its end and is thumbnailed safely.
    WriteBytes(dir.File("cut.avi"), Bytes(ramp.begin(), ramp.begin() + long(ramp.size() * 6 / 10)));
    auto cut = Open(dir.File("cut.avi"));
    if (opened) {
        ASSERT_TRUE(cut->Start());
        for (double t = 0; t < cut->GetDuration() + 1; t += 0.7)
            cut->ShowFrameAt(t);
        cut->Stop();
        EXPECT_TRUE(cut->GetThumbnailFrame());
    }
}

TEST_F(FFMPEGMoviePlayerTest, APictureLargerThanTheLargestTextureIsRefused)
{
    const std::string wide = Movie("wide.avi", Ramp(8200, 16, 10, 2, kMjpeg));
    Open(wide);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(trace->Has(L"FFMPEG: movie " + Wide(wide) +
                           L" is 8200 x 16 pixels, larger than the 8192 a side taken until a graphics card is measured: not opened"));
}

TEST_F(FFMPEGMoviePlayerTest, PathsAreAlwaysLocalFileNames)
{
    TempDir dir;
    // A ':' in a name is part of the name, not a protocol.
    std::filesystem::copy_file(RampMovie(), dir.File("http:clip.avi"));
    Open(dir.File("http:clip.avi"));
    EXPECT_TRUE(opened);

    // A name that cannot be handed over exactly is not opened under another one.
    StringService::Uninstall();
    Open(dir.File("http:clip.avi"));
    StringService::Install(new W32StringService);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(trace->HasPrefix(L"FFMPEG: Failed opening file " + Wide(dir.File("http:clip.avi"))));
}

TEST_F(FFMPEGMoviePlayerTest, AMovieWithNoDecodablePictureGivesABlackThumbnail)
{
    // Motion JPEG data labelled as MPEG-4 part 2: the wrong decoder opens
    // and makes nothing of any packet.
    Bytes movie = ReadBytes(Movie("relabelled.avi", Ramp(32, 32, 10, 20, kMjpeg)));
    const std::string from = "MJPG", to = "XVID";
    for (std::size_t i = 0; i + 4 <= movie.size(); ++i)
        if (std::equal(from.begin(), from.end(), movie.begin() + long(i)))
            std::copy(to.begin(), to.end(), movie.begin() + long(i));
    TempDir dir;
    WriteBytes(dir.File("relabelled.avi"), movie);
    auto player = Open(dir.File("relabelled.avi"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(player->GetInfo(), L"mpeg4");
    PixelBuffer* thumbnail = player->GetThumbnailFrame();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(player->GetPictureCount(), 0);
    EXPECT_EQ(thumbnail->GetWidth(), 16);
    EXPECT_EQ(thumbnail->GetHeight(), 16);
    EXPECT_TRUE(std::all_of(thumbnail->GetData(), thumbnail->GetData() + thumbnail->GetByteCount(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(player->GetPlayState(), PlayStateStopped);
}

TEST_F(FFMPEGMoviePlayerTest, AThumbnailOfAPlayingPlayerLeavesItsNewFrameToTheDeck)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(2.0);
    ASSERT_TRUE(player->IsFrameReady());
    PixelBuffer* thumbnail = player->GetThumbnailFrame();
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(player->IsFrameReady()) << "the deck would miss frame 20";
    EXPECT_EQ(ShownLuma(*player), TestMedia::RampLuma(20));
    EXPECT_FALSE(player->IsFrameReady());
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, ThumbnailWhileAnotherThreadPlaysThePlayer)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    player->SetPath(Path(Wide(RampMovie()).c_str()));
    std::atomic<bool> go{false};
    std::thread deck([&] {
        while (!go.load()) {
        }
        for (int round = 0; round < 3; ++round) {
            if (!player->Acquire(false))
                continue;
            for (int tick = 1; tick <= 20; ++tick)
                player->Tick(round * 100 + tick * 0.1, false);
            player->Release();
        }
    });
    go.store(true);
    PixelBuffer* thumbnail = player->GetThumbnailFrame();
    deck.join();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetWidth(), 32);
    EXPECT_EQ(thumbnail->GetPixelKind(), PixelKindBgra32);
    EXPECT_EQ(player->GetReferenceCount(), 0);
}

} // namespace
