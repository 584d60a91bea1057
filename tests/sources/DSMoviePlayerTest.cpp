// The playback-graph movie player on movies made by the ffmpeg command: the
// subtypes it asks for and the pictures it takes, the clock step against the
// graph's own clock, rates and backwards playing, the range, the thumbnail,
// the codec report, damaged files and short samples, and the loader.
//
// Most movies are grey ramps at 10 frames a second whose frame n has luma
// 16 + 4n, so every shown picture tells which frame it is. The graphs run
// on a test clock that the tests step: a running graph stands still until
// then.
#include "SourcesFixture.h"

#include "core/FourCC.h"
#include "sources/dshow/DSMovieLoader.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PlaybackTestClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

#include <gst/gst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using dshow::PlaybackState;
using dshow::PlaybackSubtype;

// Waits for a real streaming thread, so a generous limit.
constexpr int kPatienceMs = 20000;

Args Ramp(int width, int height, int rate, int frames, const Args& codec)
{
    Args args{"-f", "lavfi", "-i", TestMedia::LumaRamp(width, height, rate), "-frames:v", std::to_string(frames)};
    args.insert(args.end(), codec.begin(), codec.end());
    return args;
}

// Full range, as JPEG pictures are.
const Args kMjpeg{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"};
const Args kMpeg4{"-c:v", "mpeg4", "-q:v", "1", "-g", "10"};
const Args kH264{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "4", "-g", "10"};
const Args kWmv2{"-c:v", "wmv2", "-q:v", "2"};

struct DSMoviePlayerTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        // Made while no service exists, so that it stays the test's own.
        loader = std::make_unique<DSMovieLoader>();
        dshow::ResetPlaybackTestControls();
        testClock = std::make_unique<ScopedPlaybackTestClock>();
    }
    void TearDown() override
    {
        testClock.reset();
        dshow::ResetPlaybackTestControls();
        loader.reset();
        SourcesFixture::TearDown();
    }

    static std::string Movie(const std::string& name, const Args& args)
    {
        const std::string path = TestMedia::Make(name, args);
        EXPECT_FALSE(path.empty()) << "ffmpeg could not make " << name;
        return path;
    }
    // 55 frames at 10 a second: 5.5 s.
    static std::string RampMovie() { return Movie("dsramp.avi", Ramp(32, 32, 10, 55, kMpeg4)); }

    // Through the loader, which decides the Windows Media flag by the name.
    std::unique_ptr<DSMoviePlayer> Open(const std::string& file)
    {
        Path path(Wide(file).c_str());
        std::unique_ptr<DSMoviePlayer> player(dynamic_cast<DSMoviePlayer*>(loader->CreateSource(path)));
        opened = player && player->OpenIfNeeded();
        // What the player said, for a test that expected the open to work.
        if (!opened)
            for (const std::wstring& line : trace->Tagged())
                std::cerr << "not opened: " << ::testing::PrintToString(line) << '\n';
        return player;
    }

    // The luma of a grey row's first pixel: as it stands in UYVY or YUY2,
    // or as the players' formula decoded it into 32-bit pixels.
    static int RowLuma(const PixelBuffer& frame, std::int32_t row)
    {
        const std::uint8_t* pixel = frame.GetRow(row);
        switch (frame.GetPixelKind()) {
        case PixelKindUyvy: return pixel[1];
        case PixelKindYuy2: return pixel[0];
        case PixelKindBgra32: return TestMedia::LumaOfGrey(pixel[1]);
        default: return -1;
        }
    }
    // The luma of the frame's top-left pixel; -1 without a frame.
    static int Luma(DSMoviePlayer& player)
    {
        player.LockFrame();
        PixelBuffer* frame = player.GetFrame();
        const int luma = frame ? RowLuma(*frame, 0) : -1;
        player.UnlockFrame();
        return luma;
    }

    static PlaybackState GraphState(DSMoviePlayer& player)
    {
        PlaybackState state = PlaybackState::Stopped;
        const_cast<dshow::PlaybackGraph*>(player.GetGraph())->GetState(kPatienceMs, state);
        return state;
    }

    // Lets the running graph's clock move on and waits for its picture there.
    void StepGraphClock(DSMoviePlayer& player, double seconds, double pictureTime)
    {
        testClock->Advance(seconds);
        ASSERT_TRUE(player.GetGraph()->WaitForSampleAt(pictureTime, kPatienceMs));
    }

    // Lets the clock move on and waits for the graph's picture there, or
    // for the graph to stop when its data has ended before.
    void StepToPictureOrEnd(DSMoviePlayer& player, double seconds, double pictureTime)
    {
        testClock->Advance(seconds);
        std::wstring error;
        for (int waited = 0; waited < kPatienceMs; waited += 10)
            if (player.GetGraph()->WaitForSampleAt(pictureTime, 10) ||
                player.GetGraph()->GetStreamEnd(error) != dshow::StreamEnd::None)
                return;
        ADD_FAILURE() << "no picture at " << pictureTime;
    }

    // Waits until the graph holds the picture of its latest seek and grabs
    // it: the player's own waits are short for a loaded machine.
    static void GrabAfterSeek(DSMoviePlayer& player) { EXPECT_TRUE(player.UpdateFrame(kPatienceMs)); }
    static void StartAndShow(DSMoviePlayer& player)
    {
        ASSERT_TRUE(player.Start());
        GrabAfterSeek(player);
    }

    // The H.264 ramp that the cut tests cut (5.5 s), and where a cut falls
    // a third into its data after the headers, so that a third of the
    // pictures stay.
    static std::vector<char> CutMovieBytes()
    {
        std::ifstream in(Movie("dscut.avi", Ramp(32, 32, 10, 55, kH264)), std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::size_t CutPoint(const std::vector<char>& bytes)
    {
        const std::string movi = "movi";
        const auto data = std::size_t(std::search(bytes.begin(), bytes.end(), movi.begin(), movi.end()) - bytes.begin());
        return data >= bytes.size() ? bytes.size() : data + (bytes.size() - data) / 3;
    }

    std::unique_ptr<ScopedPlaybackTestClock> testClock;
    std::unique_ptr<DSMovieLoader> loader;
    bool opened = false;
};

// Each codec's pictures come in the decoder's own format and are converted
// once, into the 32-bit frame.
TEST_F(DSMoviePlayerTest, PicturesOfEveryCodecShowTheirFrames)
{
    struct Case {
        const char* name;
        Args codec;
        const char* decoder;  // the element decodebin picks
    };
    const Case cases[] = {
        {"dsmjpeg.avi", kMjpeg, "jpegdec"},
        {"dsmpeg4.avi", kMpeg4, "avdec_mpeg4"},
        {"dsh264.avi", kH264, "avdec_h264"},
        {"dswmv2.wmv", kWmv2, "avdec_wmv2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace->Clear();
        const std::string file = Movie(c.name, Ramp(32, 32, 10, 55, c.codec));
        auto player = Open(file);
        ASSERT_TRUE(opened);
        EXPECT_EQ(player->GetPlayerName(), L"DirectShow Player");
        EXPECT_EQ(player->GetWidth(), 32);
        EXPECT_EQ(player->GetHeight(), 32);
        EXPECT_NEAR(player->GetDuration(), 5.5, 0.11);
        StartAndShow(*player);
        player->SetPlayState(PlayStatePaused);
        player->LockFrame();
        PixelBuffer* frame = player->GetFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetPixelKind(), PixelKindBgra32);
        player->UnlockFrame();
        EXPECT_TRUE(trace->Has(L"Connecting Graph (decoder's format)"));
        dshow::DecoderIdentity decoder;
        ASSERT_TRUE(player->FindDecoder(decoder));
        EXPECT_EQ(player->GetGraph()->GetSampleFormat(), decoder.outputFormat) << "passed on unconverted";
        for (int n : {20, 33}) {
            player->ShowFrameAt(n / 10.0);
            GrabAfterSeek(*player);
            EXPECT_NEAR(Luma(*player), TestMedia::RampLuma(n), 1) << "frame " << n;
        }

        // The codec report names the decoder's plugin.
        GstElementFactory* factory = gst_element_factory_find(c.decoder);
        ASSERT_TRUE(factory) << c.decoder;
        GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
        const std::wstring pluginFile = Wide(gst_plugin_get_filename(plugin));
        const std::wstring version = Wide(gst_plugin_get_version(plugin));
        gst_object_unref(plugin);
        gst_object_unref(factory);
        const auto logged = trace->LogLines();
        ASSERT_GE(logged.size(), 2u);
        EXPECT_EQ(logged[0], L"Codec Info for " + Wide(file));
        const std::wstring fourCC = std::string(c.name) == "dswmv2.wmv" ? L"WMV2" : L"";
        EXPECT_EQ(logged[1], L" FourCC= \"" + fourCC + L"\" / CodecFile=\"" + pluginFile +
                                 L"\" / CodecCompany=\"\" / CodecName=\"\" / CodecDescription=\"\" / CodecVersion=\"" +
                                 version + L"\"");
        const std::wstring pluginName = pluginFile.substr(pluginFile.rfind(L'/') + 1);
        EXPECT_EQ(player->GetInfo(), pluginName + L" " + version + L" ");
        CodecInfo info;
        EXPECT_TRUE(player->GetCodecInfos(info));
        EXPECT_EQ(info.framework, L"Microsoft DirectShow");
        player->Stop();
    }
}

// Pictures that the file or its decoder gives packed, planar 4:2:2 or in RGB
// come as they are too (RGB as 32-bit BGR), and a graph that refuses the
// decoder's format falls back on UYVY, decoded to 32-bit pixels for the
// upload.
TEST_F(DSMoviePlayerTest, EveryFormatTheGraphGivesShowsItsFrames)
{
    struct Case {
        const char* name;
        Args codec;
        bool refuseDecoded;
        const char* sampleFormat;
        PixelKind kind;
    };
    const Case cases[] = {
        {"dsraw-uyvy.avi", {"-c:v", "rawvideo", "-pix_fmt", "uyvy422"}, false, "UYVY", PixelKindBgra32},
        {"dsraw-yuy2.avi", {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}, false, "YUY2", PixelKindBgra32},
        {"dshuffyuv.avi", {"-c:v", "huffyuv", "-pix_fmt", "yuv422p"}, false, "Y42B", PixelKindBgra32},
        {"dshuffyuv-rgb.avi", {"-c:v", "huffyuv", "-pix_fmt", "rgb24"}, false, "BGRx", PixelKindBgra32},
        {"dspng.avi", {"-c:v", "png"}, false, "BGRx", PixelKindBgra32},  // RGB, reordered
        {"dsmpeg4.avi", kMpeg4, true, "UYVY", PixelKindUyvy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dshow::PlaybackTestControls controls;
        if (c.refuseDecoded)
            controls.refusedSubtypes = {PlaybackSubtype::Decoded};
        dshow::SetPlaybackTestControls(controls);
        auto player = Open(Movie(c.name, Ramp(32, 32, 10, 55, c.codec)));
        ASSERT_TRUE(opened);
        EXPECT_EQ(player->GetGraph()->GetSampleFormat(), c.sampleFormat);
        StartAndShow(*player);
        player->SetPlayState(PlayStatePaused);
        for (int n : {20, 33}) {
            SCOPED_TRACE(n);
            player->ShowFrameAt(n / 10.0);
            GrabAfterSeek(*player);
            player->LockFrame();
            PixelBuffer* frame = player->GetFrame();
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->GetPixelKind(), c.kind);
            PixelBuffer* upload = player->GetUploadFrame();
            ASSERT_TRUE(upload);
            ASSERT_EQ(upload->GetPixelKind(), PixelKindBgra32);
            // RGB greys span the whole range; YUV ones the formula's.
            const int grey = upload->GetRow(31)[4 * 31 + 1];
            if (std::string(c.sampleFormat) == "BGRx")
                EXPECT_NEAR(grey, (TestMedia::RampLuma(n) - 16) * 255 / 219.0, 2);
            else
                EXPECT_NEAR(TestMedia::LumaOfGrey(grey), TestMedia::RampLuma(n), 1);
            player->UnlockFrame();
        }
        player->Stop();
    }
}

TEST_F(DSMoviePlayerTest, RgbPicturesComeUprightAndUnskewedAtAnyWidth)
{
    // A white band along the top and a white column, on black.
    for (int width : {320, 426}) {
        SCOPED_TRACE(width);
        const std::string w = std::to_string(width);
        const std::string file = Movie(
            "dsmarker.avi", {"-f", "lavfi", "-i",
                             "color=c=black:s=" + w + "x240:r=10,drawbox=x=0:y=0:w=" + w +
                                 ":h=24:color=white:t=fill,drawbox=x=200:y=0:w=40:h=240:color=white:t=fill",
                             "-frames:v", "5", "-c:v", "mpeg4", "-q:v", "1"});
        dshow::PlaybackTestControls controls;
        controls.refusedSubtypes = {PlaybackSubtype::Decoded, PlaybackSubtype::Uyvy, PlaybackSubtype::Yuy2};
        dshow::SetPlaybackTestControls(controls);
        trace->Clear();
        auto player = Open(file);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(trace->Has(L"Connecting Graph, pixel type (RGB24)"));
        StartAndShow(*player);
        player->LockFrame();
        PixelBuffer* frame = player->GetFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetPixelKind(), PixelKindBgr24);
        ASSERT_EQ(frame->GetWidth(), width);
        const auto green = [&](int x, int y) { return int(frame->GetRow(y)[x * 3 + 1]); };
        EXPECT_GT(green(20, 4), 200) << "the band stays at the top";
        EXPECT_LT(green(20, 230), 50);
        for (int y : {40, 120, 235}) {
            EXPECT_GT(green(220, y), 200) << "column at row " << y;
            EXPECT_LT(green(150, y), 50) << "left of the column at row " << y;
            EXPECT_LT(green(290, y), 50) << "right of the column at row " << y;
        }
        player->UnlockFrame();
        player->Stop();
    }
}

// 10 s of MPEG-1 at 30 frames a second in 12-frame groups, whose first
// picture comes 0.53 s after the clock's zero. The top rows of frame n have
// luma 16 + 4 (n mod 50); noise below makes every picture big enough to
// start a pack with its own time stamp, as full-size video does.
std::string ProgramStream()
{
    const std::string ramp = "color=c=black:s=64x48:r=30,format=yuv420p,"
                             "geq=lum='if(lt(Y\\,16)\\,16+mod(N\\,50)*4\\,random(1)*255)':cb=128:cr=128";
    return DSMoviePlayerTest::Movie("dsmpeg1.mpg", {"-f", "lavfi", "-i", ramp, "-frames:v", "300", "-c:v",
                                                    "mpeg1video", "-q:v", "2", "-g", "12", "-bf", "2",
                                                    "-sc_threshold", "1000000000", "-f", "mpeg"});
}

TEST_F(DSMoviePlayerTest, MpegProgramStreamsJumpToTheFrameOfTheirTimeAndLastTheirLength)
{
    auto player = Open(ProgramStream());
    ASSERT_TRUE(opened);
    EXPECT_NEAR(player->GetDuration(), 10.0, 1 / 30.0);
    StartAndShow(*player);
    player->SetPlayState(PlayStatePaused);
    for (int frame : {15, 150, 297, 99, 210}) {
        SCOPED_TRACE(frame);
        player->ShowFrameAt(frame / 30.0);
        GrabAfterSeek(*player);
        EXPECT_NEAR(Luma(*player), 16 + 4 * (frame % 50), 1);
    }
    player->Stop();
}

// A deck that starts, or loops back to, a program stream whose time starts
// late plays on from the first picture at once instead of holding it for
// the 0.53 s before it.
TEST_F(DSMoviePlayerTest, APlayingProgramStreamGoesOnFromItsFirstPictureAtOnce)
{
    auto player = Open(ProgramStream());
    ASSERT_TRUE(opened);
    StartAndShow(*player);
    EXPECT_EQ(GraphState(*player), PlaybackState::Running);
    auto* graph = const_cast<dshow::PlaybackGraph*>(player->GetGraph());
    for (const char* how : {"started", "sought back"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "sought back") {
            StepGraphClock(*player, 0.2, 0.2);
            ASSERT_EQ(graph->SeekTo(0), dshow::kGraphOk);
            ASSERT_TRUE(graph->WaitForSampleAt(0, kPatienceMs));
            // Running again before the clock moves on.
            EXPECT_EQ(GraphState(*player), PlaybackState::Running);
        }
        StepGraphClock(*player, 1 / 30.0, 1 / 30.0);
        EXPECT_TRUE(player->UpdateFrame(kPatienceMs));
        EXPECT_NEAR(Luma(*player), 16 + 4, 1);
    }
    player->Stop();
}

TEST_F(DSMoviePlayerTest, APictureLargerThanTheLargestTextureIsRefusedBeforeItIsMade)
{
    TempDir dir;
    ASSERT_TRUE(TestMedia::WriteAviClaimingSize(Movie("dsraw.avi", Ramp(32, 32, 10, 5, {"-c:v", "rawvideo"})),
                                                dir.File("huge.avi"), 30000, 30000));
    Open(dir.File("huge.avi"));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(trace->Has(L"DirectShow: movie " + Wide(dir.File("huge.avi")) +
                           L" is 30000 x 30000 pixels, larger than the 8192 a side taken until a graphics card is measured: not opened"));
    EXPECT_EQ(trace->Count(L"Connecting Graph (decoder's format)"), 0) << "no graph is built for it";
    // The graph's own limit, for files that FFmpeg cannot read: the picture
    // is never linked to the conversion.
    dshow::PlaybackGraph graph;
    std::wstring error;
    EXPECT_FALSE(graph.Connect(Wide(dir.File("huge.avi")), PlaybackSubtype::Uyvy, error));
    EXPECT_TRUE(graph.RefusedPictureSize());
    EXPECT_FALSE(graph.RefusedFormat());
    EXPECT_EQ(error, L"the picture is 30000 x 30000 pixels, larger than 8192 a side");
}

TEST_F(DSMoviePlayerTest, StepsWithinOneMovieFrameGrabOnce)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    StartAndShow(*player);
    EXPECT_EQ(GraphState(*player), PlaybackState::Running);
    player->Advance(10.0);
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(0));

    StepGraphClock(*player, 0.1, 0.1);
    player->Advance(10.1);
    EXPECT_TRUE(player->IsFrameReady());
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(1));
    player->Advance(10.13);
    EXPECT_FALSE(player->IsFrameReady()) << "the graph is still on frame 1";
    EXPECT_NEAR(player->GetCurrentTime(), 0.1, 1e-6);

    StepGraphClock(*player, 0.1, 0.2);
    player->Advance(10.2);
    EXPECT_TRUE(player->IsFrameReady());
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(2));
    player->Stop();
    EXPECT_EQ(GraphState(*player), PlaybackState::Stopped);
}

// A movie joined of 1 s of pictures 100 ms apart and pictures 17 ms apart:
// the stream's rate, the first part's, would number ten frames a second and
// give the faster pictures one number among several. A playing deck takes
// each new picture all the same.
TEST_F(DSMoviePlayerTest, APlayingMovieOfUnevenPictureTimesTakesEachNewPicture)
{
    const Args codec{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "4", "-video_track_timescale", "15360"};
    Args fast{"-f", "lavfi", "-i", "color=c=black:s=32x32:r=60,format=yuv420p,geq=lum='56+N*4':cb=128:cr=128",
              "-frames:v", "30"};
    fast.insert(fast.end(), codec.begin(), codec.end());
    const std::string parts[] = {Movie("dsvfr-slow.mp4", Ramp(32, 32, 10, 10, codec)), Movie("dsvfr-fast.mp4", fast)};
    // The list beside the parts, so that the joined movie's recipe stays the same.
    const std::string list = TestMedia::Folder() + "/dsvfr-parts.txt";
    std::ofstream(list) << "file '" << parts[0] << "'\nfile '" << parts[1] << "'\n";
    auto player = Open(Movie("dsvfr.mp4", {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy"}));
    ASSERT_TRUE(opened);
    StartAndShow(*player);
    EXPECT_EQ(GraphState(*player), PlaybackState::Running);
    player->Advance(10.0);
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(0));

    StepGraphClock(*player, 1.0, 1.0);
    player->Advance(11.0);
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(10));
    for (int n = 11; n < 15; ++n) {
        StepGraphClock(*player, 1 / 60.0, 1 + (n - 10) / 60.0);
        player->Advance(11.0 + (n - 10) / 60.0);
        EXPECT_TRUE(player->IsFrameReady()) << "frame " << n;
        EXPECT_EQ(Luma(*player), TestMedia::RampLuma(n)) << "frame " << n;
    }
    player->Stop();
}

TEST_F(DSMoviePlayerTest, WindowsMediaKeepsItsRateAndOthersTakeTheSpeed)
{
    struct Case {
        const char* name;
        Args codec;
        bool windowsMedia;
    };
    const Case cases[] = {{"dsramp.WMV", kWmv2, true}, {"dsramp.wmv", kWmv2, true}, {"dsramp.avi", kMpeg4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = Open(Movie(c.name, Ramp(32, 32, 10, 55, c.codec)));
        ASSERT_TRUE(opened);
        EXPECT_EQ(player->IsWindowsMedia(), c.windowsMedia);
        ASSERT_TRUE(player->Start());
        const int rates = player->GetGraph()->GetRateCount();
        player->ApplySpeed(2.0f);
        EXPECT_EQ(player->GetSpeed(), 2.0f);
        EXPECT_EQ(player->GetGraph()->GetRateCount(), rates + (c.windowsMedia ? 0 : 1));
        EXPECT_EQ(player->GetGraph()->GetRate(), c.windowsMedia ? 1.0 : 2.0);
        player->ApplySpeed(-1.0f);
        EXPECT_EQ(player->IsReverse(), !c.windowsMedia);
        EXPECT_EQ(GraphState(*player), c.windowsMedia ? PlaybackState::Running : PlaybackState::Paused);
        player->Stop();
    }
}

TEST_F(DSMoviePlayerTest, BackwardsPlayingPausesTheGraphAndSeeksEveryStep)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(3.0);
    player->ApplySpeed(-1.0f);
    EXPECT_TRUE(player->IsReverse());
    EXPECT_EQ(GraphState(*player), PlaybackState::Paused);
    player->Advance(20.0);
    for (int n : {25, 20, 15}) {
        SCOPED_TRACE(n);
        const int seeks = player->GetGraph()->GetSeekCount();
        player->Advance(20.0 + (30 - n) / 10.0);
        EXPECT_EQ(player->GetGraph()->GetSeekCount(), seeks + 1);
        EXPECT_NEAR(player->GetCurrentTime(), n / 10.0, 1e-6);
        GrabAfterSeek(*player);
        EXPECT_NEAR(Luma(*player), TestMedia::RampLuma(n), 1);
    }
    // Forwards again: the graph runs.
    player->ApplySpeed(1.0f);
    EXPECT_FALSE(player->IsReverse());
    EXPECT_EQ(GraphState(*player), PlaybackState::Running);
    player->Stop();
}

TEST_F(DSMoviePlayerTest, UnderASteppedClockEveryStepShowsTheFrameOfItsTime)
{
    // The graph's own clock stands still: only seeks can show these frames,
    // forwards and at any speed.
    (*clock)->followsRealTime = false;
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Start());
    EXPECT_TRUE(player->IsStepped());
    EXPECT_EQ(GraphState(*player), PlaybackState::Paused);
    player->Advance(20.0);
    const struct {
        double now;
        float speed;
        double position;
        int frame;
    } steps[] = {{20.3, 1, 0.3, 3},    {20.4, 1, 0.4, 4},     {21.9, 1, 1.9, 19},
                 {22.9, 2, 3.9, 39},   {23.0, 0.5f, 3.95, 39}, {23.2, 0.5f, 4.05, 40}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        player->ApplySpeed(step.speed);
        player->Advance(step.now);
        EXPECT_NEAR(player->GetCurrentTime(), step.position, 0.051);
        GrabAfterSeek(*player);
        EXPECT_NEAR(Luma(*player), TestMedia::RampLuma(step.frame), 1);
        EXPECT_EQ(GraphState(*player), PlaybackState::Paused);
    }
    player->Stop();
}

// The graph counts pictures at the rate its stream declares, and an ASF
// stream written without its frame time declares 25 a second whatever it
// holds: the rate its pictures' times give counts instead, so that a step
// into a new picture takes it, whatever the container says.
TEST_F(DSMoviePlayerTest, UnderASteppedClockEveryPictureOfA2997MovieShows)
{
    (*clock)->followsRealTime = false;
    const std::string ramp = "color=c=black:s=32x32:r=30000/1001,format=yuv420p,geq=lum='16+N*4':cb=128:cr=128";
    const struct {
        const char* name;
        Args codec;
    } movies[] = {{"ds2997.wmv", kWmv2}, {"ds2997.avi", kMpeg4}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        Args args{"-f", "lavfi", "-i", ramp, "-frames:v", "36"};
        args.insert(args.end(), movie.codec.begin(), movie.codec.end());
        auto player = Open(Movie(movie.name, args));
        ASSERT_TRUE(opened);
        ASSERT_TRUE(player->Start());
        player->Advance(20.0);
        for (int frame = 1; frame < 36; ++frame) {
            SCOPED_TRACE(frame);
            player->Advance(20.0 + (frame + 0.5) * 1001 / 30000);
            GrabAfterSeek(*player);
            EXPECT_NEAR(Luma(*player), TestMedia::RampLuma(frame), 2);
        }
        player->Stop();
    }
}

// A deck's scratch pauses and resumes on the render thread while the worker
// turns the direction on the same graph: the two never interleave (a data
// race here is what the thread sanitizer reports).
TEST_F(DSMoviePlayerTest, PausingWhileTheWorkerTurnsKeepsTheGraphConsistent)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    ASSERT_TRUE(player->Acquire(true));
    std::thread render([&] {
        for (int i = 0; i < 40; ++i)
            player->OnPause(i % 2 == 0);
    });
    for (int i = 0; i < 40; ++i)
        player->SetSpeed(i % 2 ? 1.0f : -1.0f);
    render.join();
    player->OnPause(false);
    player->Release();
    EXPECT_EQ(GraphState(*player), PlaybackState::Stopped);
}

TEST_F(DSMoviePlayerTest, BackwardsStartBeginsAtTheOutPoint)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    player->SetPlayMode(PlayModeOnce);
    player->SetRange(1.0, 4.0);
    player->ApplySpeed(-1.0f);
    ASSERT_TRUE(player->Start());
    EXPECT_NEAR(player->GetCurrentTime(), 4.0, 1e-6);
    player->Advance(30.0);
    player->Advance(30.5);
    EXPECT_FALSE(player->HasReachedEnd());
    EXPECT_NEAR(player->GetCurrentTime(), 3.5, 1e-6);
    player->Stop();
}

TEST_F(DSMoviePlayerTest, TheRangeEndsLoopAndStop)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);

    // Loop from 2 s to 5 s: a step that predicts 5.5 s seeks to 2.5 s.
    player->SetPlayMode(PlayModeLoop);
    player->SetRange(2.0, 5.0);
    ASSERT_TRUE(player->Start());
    EXPECT_NEAR(player->GetCurrentTime(), 2.0, 1e-6);
    player->Advance(40.0);
    const int seeks = player->GetGraph()->GetSeekCount();
    player->Advance(43.5);
    EXPECT_EQ(player->GetGraph()->GetSeekCount(), seeks + 1);
    EXPECT_NEAR(player->GetCurrentTime(), 2.5, 1e-6);
    EXPECT_FALSE(player->HasReachedEnd());
    player->Stop();

    // Once: reaching the out point sets the end flag; no frame until the next start.
    player->SetPlayMode(PlayModeOnce);
    player->SetRange(0.0, 1.0);
    ASSERT_TRUE(player->Start());
    player->Advance(50.0);
    player->Advance(51.5);
    EXPECT_TRUE(player->HasReachedEnd());
    EXPECT_TRUE(player->IsFrameReady());
    player->LockFrame();
    EXPECT_EQ(player->GetFrame(), nullptr);
    player->UnlockFrame();
    player->Advance(52.0);
    EXPECT_EQ(Luma(*player), -1);
    player->Stop();
    StartAndShow(*player);
    EXPECT_FALSE(player->HasReachedEnd());
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(0));
    player->Stop();
}

TEST_F(DSMoviePlayerTest, ThumbnailComesFromTheMiddleOrElseTheStart)
{
    struct Case {
        double failSeeksFrom;
        double position;
        bool bright;  // frame 27 (luma 124) rather than frame 0 (luma 16)
    };
    const Case cases[] = {{1e9, 2.75, true}, {1.0, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        dshow::PlaybackTestControls controls;
        controls.failSeeksFrom = c.failSeeksFrom;
        dshow::SetPlaybackTestControls(controls);
        auto player = Open(RampMovie());
        ASSERT_TRUE(opened);
        PixelBuffer* thumbnail = player->GetThumbnailFrame();
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->GetPixelKind(), PixelKindBgra32);
        EXPECT_NEAR(player->GetCurrentTime(), c.position, 1e-6);
        const int green = thumbnail->GetData()[1];
        if (c.bright)
            EXPECT_GT(green, 100);
        else
            EXPECT_LT(green, 30);
        EXPECT_EQ(player->GetPlayState(), PlayStateStopped);
        EXPECT_EQ(player->GetThumbnailFrame(), thumbnail) << "kept";
    }
}

TEST_F(DSMoviePlayerTest, ShortSamplesFillOnlyTheRowsTheyHold)
{
    struct Case {
        const char* what;
        bool refuseDecoded;
        std::size_t limit;
        std::int32_t rows;
    };
    const Case cases[] = {
        // A 32-pixel I420 picture: its luma plane whole, two chroma rows of
        // each plane and a half (of V, which comes last), enough for four rows.
        {"planar", false, 32 * 32 + 16 * 16 + 16 * 2 + 8, 4},
        // Three rows and a half of a 32-pixel UYVY picture.
        {"packed", true, 64 * 3 + 32, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dshow::PlaybackTestControls controls;
        if (c.refuseDecoded)
            controls.refusedSubtypes = {PlaybackSubtype::Decoded};
        dshow::SetPlaybackTestControls(controls);
        auto player = Open(RampMovie());
        ASSERT_TRUE(opened);
        StartAndShow(*player);
        player->SetPlayState(PlayStatePaused);
        controls.sampleSizeLimit = c.limit;
        dshow::SetPlaybackTestControls(controls);
        player->ShowFrameAt(2.0);
        GrabAfterSeek(*player);
        player->LockFrame();
        PixelBuffer* frame = player->GetFrame();
        ASSERT_TRUE(frame);
        EXPECT_NEAR(RowLuma(*frame, c.rows - 1), TestMedia::RampLuma(20), 1);
        EXPECT_NEAR(RowLuma(*frame, c.rows), TestMedia::RampLuma(0), 1) << "the rest keeps the frame before";
        player->UnlockFrame();
        player->Stop();
    }
}

// The streaming thread held back stands for a decoder slower than the
// player's wait: the seek gives up waiting, but its picture is shown once
// it comes, by the next clock step or by the same seek asked again.
TEST_F(DSMoviePlayerTest, APausedSeekPictureSlowerThanItsWaitIsShownWhenItComes)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(opened);
    StartAndShow(*player);
    player->SetPlayState(PlayStatePaused);
    player->Advance(10.0);
    dshow::PlaybackTestControls held;
    held.holdSamples = true;

    dshow::SetPlaybackTestControls(held);
    player->ShowFrameAt(2.0);
    EXPECT_TRUE(player->IsPictureComing());
    player->Advance(10.1);
    EXPECT_TRUE(player->IsPictureComing()) << "nothing has come yet";
    dshow::ResetPlaybackTestControls();
    ASSERT_TRUE(player->GetGraph()->WaitForSampleAt(2.0, kPatienceMs));
    player->Advance(10.2);
    EXPECT_FALSE(player->IsPictureComing());
    EXPECT_TRUE(player->IsFrameReady());
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(20));

    dshow::SetPlaybackTestControls(held);
    player->ShowFrameAt(3.0);
    EXPECT_TRUE(player->IsPictureComing());
    dshow::ResetPlaybackTestControls();
    ASSERT_TRUE(player->GetGraph()->WaitForSampleAt(3.0, kPatienceMs));
    const int seeks = player->GetGraph()->GetSeekCount();
    player->ShowFrameAt(3.0);
    EXPECT_EQ(player->GetGraph()->GetSeekCount(), seeks) << "the seek under way is not made again";
    EXPECT_FALSE(player->IsPictureComing());
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(30));
    player->Stop();
}

TEST_F(DSMoviePlayerTest, DamagedFilesFailOrPlayCleanly)
{
    TempDir dir;
    const std::string whole = RampMovie();
    std::ifstream in(whole, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::size_t size;
    };
    const Case cases[] = {{"half.avi", bytes.size() / 2}, {"head.avi", 300}, {"empty.avi", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File(c.name);
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(c.size));
        auto player = Open(file);
        if (!opened)
            continue;
        ASSERT_TRUE(player->Start());
        player->Advance(60.0);
        player->SetPlayState(PlayStatePaused);
        for (double t : {1.0, 4.0, 5.4})
            player->ShowFrameAt(t);
        player->Stop();
    }
}

// A file whose data ends early, cut before it is opened or while it plays:
// the graph stops where the data does, that becomes the movie's end, and
// every play mode goes on from there.
TEST_F(DSMoviePlayerTest, CutMoviesEndWhereTheirDataDoes)
{
    TempDir dir;
    const std::vector<char> bytes = CutMovieBytes();
    const std::size_t cut = CutPoint(bytes);
    ASSERT_LT(cut, bytes.size());
    struct Case {
        PlayMode mode;
        bool cutWhilePlaying;
    };
    const Case cases[] = {
        {PlayModeOnce, false}, {PlayModeLoop, false}, {PlayModePingPong, false}, {PlayModeLoop, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.cutWhilePlaying ? " cut while playing" : " cut before"));
        const std::string file = dir.File("cut.avi");
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(c.cutWhilePlaying ? bytes.size() : cut));
        auto player = Open(file);
        ASSERT_TRUE(opened);
        player->SetPlayMode(c.mode);
        StartAndShow(*player);
        if (c.cutWhilePlaying) {
            StepGraphClock(*player, 0.1, 0.1);
            std::filesystem::resize_file(file, cut);
        }
        // The graph's clock moves with the steps, as on stage.
        double t = 100.0;
        player->Advance(t);
        double last = player->GetCurrentTime(), graphTime = c.cutWhilePlaying ? 0.1 : 0;
        bool wrapped = false;
        for (int step = 0; step < 60 && !wrapped && !player->HasReachedEnd(); ++step) {
            graphTime += 0.25;
            // Turned at the end, the player shows each step's picture by
            // seeking back from the last one: the graph's clock only moves.
            if (player->IsReverse())
                testClock->Advance(0.25);
            else
                StepToPictureOrEnd(*player, 0.25, std::floor(graphTime * 10 + 1e-6) / 10);
            player->Advance(t += 0.25);
            const double now = player->GetCurrentTime();
            wrapped = now < last;
            last = now;
        }
        const double duration = player->GetDuration();
        EXPECT_GT(duration, 0.5);
        EXPECT_LT(duration, 4.0) << "the end is where the data stopped";
        EXPECT_LE(player->GetOut(), duration);
        if (c.mode == PlayModeOnce) {
            EXPECT_TRUE(player->HasReachedEnd());
        } else {
            EXPECT_TRUE(wrapped) << "the movie goes on from its new end";
            EXPECT_EQ(player->IsReverse(), c.mode == PlayModePingPong);
        }
        if (c.mode == PlayModeLoop) {
            // The graph plays again from the start.
            GrabAfterSeek(*player);
            EXPECT_LT(Luma(*player), TestMedia::RampLuma(15));
        }
        // A cut under the playing deck is named once; one made before the
        // open is the file as it is.
        EXPECT_EQ(trace->Count(L"DirectShow: movie " + Wide(file) +
                               L" was replaced, overwritten or cut while it played (" + std::to_wstring(cut) +
                               L" bytes, " + std::to_wstring(bytes.size()) + L" when it opened): it plays what "
                               L"can still be read"),
                  c.cutWhilePlaying ? 1 : 0)
            << testing::PrintToString(trace->LogLines());
        player->Stop();
        player.reset();
    }
}

// The same cut under a deck whose clock is stepped (the off-screen render),
// where every step's picture is sought: the seek into the data that is gone
// stops the graph's stream without a picture, which ends the player's wait
// for it. The picture shown before stays, that becomes the movie's end, and
// the loop plays on within it; no step waits for a picture that cannot come.
TEST_F(DSMoviePlayerTest, UnderASteppedClockACutMovieEndsWhereItsDataDoes)
{
    (*clock)->followsRealTime = false;
    TempDir dir;
    const std::vector<char> bytes = CutMovieBytes();
    const std::size_t cut = CutPoint(bytes);
    ASSERT_LT(cut, bytes.size());
    const std::string file = dir.File("cut.avi");
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    auto player = Open(file);
    ASSERT_TRUE(opened);
    player->SetPlayMode(PlayModeLoop);
    ASSERT_TRUE(player->Start());
    EXPECT_TRUE(player->IsStepped());
    double t = 20.0;
    player->Advance(t);
    for (; t < 21.0 - 1e-6;) {
        player->Advance(t += 0.1);
        GrabAfterSeek(*player);
    }
    EXPECT_EQ(Luma(*player), TestMedia::RampLuma(10));
    std::filesystem::resize_file(file, cut);

    int ends = 0;
    bool wrapped = false;
    for (int step = 0; step < 60 && !wrapped; ++step) {
        const int shown = Luma(*player);
        const double before = player->GetCurrentTime();
        player->Advance(t += 0.1);
        wrapped = player->GetCurrentTime() < before;
        if (!wrapped && player->GetDuration() < 5.0 && ends++ == 0) {
            SCOPED_TRACE(player->GetCurrentTime());
            EXPECT_FALSE(player->IsPictureComing()) << "no picture is waited for past the data";
            EXPECT_EQ(Luma(*player), shown) << "the last picture stays";
        }
    }
    EXPECT_EQ(ends, 1) << "the end is met once, and the loop plays within it";
    EXPECT_TRUE(wrapped);
    EXPECT_GT(player->GetDuration(), 1.0);
    EXPECT_LT(player->GetDuration(), 4.0) << "the end is where the data stopped";
    GrabAfterSeek(*player);
    EXPECT_LT(Luma(*player), TestMedia::RampLuma(5)) << "the loop plays again from the start";
    EXPECT_EQ(trace->Count(L"DirectShow: movie " + Wide(file) + L" was replaced, overwritten or cut while it played (" +
                           std::to_wstring(cut) + L" bytes, " + std::to_wstring(bytes.size()) +
                           L" when it opened): it plays what can still be read"),
              1)
        << testing::PrintToString(trace->LogLines());
    // The graph tells its listener when the stream stops, as it does of a
    // sample: that ends the player's wait.
    auto* graph = const_cast<dshow::PlaybackGraph*>(player->GetGraph());
    std::atomic<int> heard{0};
    graph->SetSampleListener([&heard] { ++heard; });
    ASSERT_EQ(graph->SeekTo(3.0), dshow::kGraphOk);
    EXPECT_TRUE(WaitUntil([&] { return heard.load() > 0; }, std::chrono::milliseconds(kPatienceMs)));
    std::wstring error;
    EXPECT_NE(graph->GetStreamEnd(error), dshow::StreamEnd::None);
    EXPECT_EQ(graph->ReadCurrentSample([](const dshow::SampleView&) {}), dshow::kGraphNoSample);
    graph->SetSampleListener(nullptr);
    player->Stop();
}

// A file whose reads never answer, as on a share that stopped answering (a
// FIFO that nobody writes): the open fails within the connect limit, and the
// graph it began is taken down on a thread of its own once the reads return.
TEST_F(DSMoviePlayerTest, AnOpenWhoseReadsHangFailsWithinTheConnectLimit)
{
    TempDir dir;
    const std::string fifo = dir.File("stalled.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dshow::PlaybackTestControls controls;
    controls.connectLimitMs = 200;
    dshow::SetPlaybackTestControls(controls);
    const auto begin = std::chrono::steady_clock::now();
    auto player = Open(fifo);
    EXPECT_FALSE(opened);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4)) << "one limit for every attempt";
    EXPECT_EQ(dshow::GetAbandonedPlaybackGraphCount(), 1);
    EXPECT_EQ(trace->Count(L"Connecting Graph (decoder's format)"), 1);
    EXPECT_EQ(trace->Count(L"Connecting Graph (UYVY)"), 0);

    // Writers come and go: every open and read of the graph's returns (at
    // the end of the data), and the graph goes.
    for (int waited = 0; dshow::GetAbandonedPlaybackGraphCount() > 0 && waited < kPatienceMs; ++waited) {
        const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        close(writer);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(dshow::GetAbandonedPlaybackGraphCount(), 0);
}

TEST_F(DSMoviePlayerTest, TheServiceOpensWhatFFmpegDeclines)
{
    struct Case {
        const char* name;
        Args recipe;
        bool mpegFamily;
        bool graph;  // taken by the playback-graph loader, else by FFmpeg's
    };
    const Case cases[] = {
        {"dsh264.avi", Ramp(32, 32, 10, 10, kH264), true, true},
        {"dsmpeg4.avi", Ramp(32, 32, 10, 10, kMpeg4), false, true},
        {"dsmpeg4.avi", Ramp(32, 32, 10, 10, kMpeg4), true, false},
        {"dsprogram.mpg", Ramp(32, 32, 25, 10, {"-c:v", "mpeg1video"}), true, true},
        {"dswmv2.wmv", Ramp(32, 32, 10, 10, kWmv2), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mpegFamily ? " mpeg family on" : " mpeg family off"));
        DeleteSingleton<VisualSourceService>();
        VisualSourceService* service = VisualSourceService::GetInstance();
        (new FFMPEGMovieLoader)->SetMpegFamilyOption(c.mpegFamily);
        new DSMovieLoader;
        Path path(Wide(Movie(c.name, c.recipe)).c_str());
        std::unique_ptr<VisualSource> source(service->CreateSource(path));
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->GetLoader());
        EXPECT_EQ(source->GetLoader()->GetId(), c.graph ? MakeFourCC("DS__") : MakeFourCC("FFMG"));
        EXPECT_EQ(source->GetPlayerName(), c.graph ? L"DirectShow Player" : L"FFMPEG Player");
    }
    DeleteSingleton<VisualSourceService>();
    VisualSourceService::GetInstance()->InstallHandlers(false);
    VisualHandler* ds = VisualSourceService::GetInstance()->FindHandler(MakeFourCC("DS__"));
    ASSERT_TRUE(ds);
    EXPECT_STREQ(ds->GetName(), L"Direct Show Movie Loader");
    for (MediaKind kind : {MediaAvi, MediaMpeg, MediaWindowsMedia})
        EXPECT_TRUE(ds->Accepts(kind)) << kind;
    for (MediaKind kind : {MediaQuickTime, MediaGif, MediaFlash})
        EXPECT_FALSE(ds->Accepts(kind)) << kind;
}

} // namespace
