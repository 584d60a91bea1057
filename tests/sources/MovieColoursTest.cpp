// One movie decodes to the same 32-bit pixels whichever back end opens it:
// the FFmpeg player's and the playback graph's workers both turn their YUV
// pictures into the frame the texture upload copies, with BT.601's matrix
// for standard-definition movies and BT.709's for movies tagged so or, when
// untagged, taller than 576 lines. Both match the ffmpeg command's own
// conversion to bgra with that matrix, after the command's luma is brought
// to the blitter's gain (white at 243, not 255).
#include "SourcesFixture.h"

#include "core/pixels/PixelConversion.h"
#include "gpu/display/VisualSizer.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "tests/support/PlaybackTestClock.h"
#include "tests/support/TestMedia.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Waits for a real streaming thread, so a generous limit.
constexpr int kPatienceMs = 20000;

// Blue, green and red of every pixel, row after row.
using Pixels = std::vector<int>;

Pixels ColoursOf(const PixelBuffer* frame)
{
    Pixels pixels;
    if (!frame || frame->GetPixelKind() != PixelKindBgra32)
        return pixels;
    for (std::int32_t y = 0; y < frame->GetHeight(); ++y)
        for (std::int32_t x = 0; x < frame->GetWidth(); ++x)
            pixels.insert(pixels.end(), frame->GetRow(y) + 4 * x, frame->GetRow(y) + 4 * x + 3);
    return pixels;
}

// The largest difference of one channel, and where it is, as a message.
std::string Compare(const Pixels& a, const Pixels& b, int width, int& largest)
{
    largest = a.size() == b.size() && !a.empty() ? 0 : 256;
    if (largest)
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > largest) {
            largest = std::abs(a[i] - b[i]);
            at = i;
        }
    const std::size_t pixel = at / 3;
    return "channel " + std::to_string(at % 3) + " of pixel (" + std::to_string(pixel % std::size_t(width)) + ", " +
           std::to_string(pixel / std::size_t(width)) + "): " + std::to_string(a[at]) + " and " +
           std::to_string(b[at]);
}

struct MovieColoursTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        dshow::ResetPlaybackTestControls();
        testClock = std::make_unique<ScopedPlaybackTestClock>();
    }
    void TearDown() override
    {
        testClock.reset();
        dshow::ResetPlaybackTestControls();
        SourcesFixture::TearDown();
    }

    // The first picture through the FFmpeg player's upload frame.
    static Pixels ThroughFFmpeg(const std::string& path)
    {
        FFMPEGMoviePlayer player(std::wstring(path.begin(), path.end()), true);
        if (!player.OpenIfNeeded() || !player.Start())
            return {};
        player.ShowFrameAt(0);
        player.LockFrame();
        const Pixels pixels = ColoursOf(player.GetUploadFrame());
        player.UnlockFrame();
        player.Stop();
        return pixels;
    }

    // The first picture through the playback graph's player.
    static Pixels ThroughGraph(const std::string& path)
    {
        DSMoviePlayer player(std::wstring(path.begin(), path.end()), false);
        if (!player.OpenIfNeeded() || !player.Start() || !player.UpdateFrame(kPatienceMs))
            return {};
        player.LockFrame();
        const Pixels pixels = ColoursOf(player.GetUploadFrame());
        player.UnlockFrame();
        player.Stop();
        return pixels;
    }

    // The ffmpeg command's first picture in bgra, decoded with the matrix
    // and range given, its luma first scaled (and rounded) as the blitter
    // scales it. The chroma is spread to every pixel first, nearest as the
    // players take it, so that the precise conversion needs no filtering.
    static Pixels Reference(const std::string& name, const std::string& movie, const std::string& matrix,
                            bool fullRange)
    {
        const std::string gain = fullRange ? "val*285*219/(256*255)+0.5" : "16+(val-16)*285/298+0.5";
        const std::string path = TestMedia::Make(
            name, {"-i", movie, "-frames:v", "1", "-vf",
                   std::string("scale=flags=neighbor,format=") + (fullRange ? "yuvj444p" : "yuv444p") +
                       ",lutyuv=y='" + gain + "':u=val:v=val,scale=in_color_matrix=" + matrix +
                       ":in_range=" + (fullRange ? "pc" : "tv") + ":flags=accurate_rnd",
                   "-pix_fmt", "bgra", "-f", "rawvideo"});
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Pixels pixels;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
            pixels.insert(pixels.end(), bytes.begin() + std::ptrdiff_t(i), bytes.begin() + std::ptrdiff_t(i + 3));
        return pixels;
    }

    std::unique_ptr<ScopedPlaybackTestClock> testClock;
};

TEST_F(MovieColoursTest, BothBackEndsDecodeWithTheMovieMatrixAsTheFFmpegCommandDoes)
{
    const Args tagged709{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
    const Args tagged601{"-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m"};
    const Args mpeg4{"-c:v", "mpeg4", "-q:v", "2"};
    const Args h264{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"};
    struct Case {
        const char* name;
        int width, height;
        Args codec, tags;
        const char* matrix;
        bool ffmpeg;  // whether the FFmpeg player takes the file (it leaves H.264 to the graph)
    };
    const Case cases[] = {
        {"colours-sd-601.avi", 64, 48, mpeg4, {}, "bt601", true},
        {"colours-hd-709.mp4", 1280, 720, h264, tagged709, "bt709", false},
        {"colours-hd-709-mpeg4.mp4", 1280, 720, mpeg4, tagged709, "bt709", true},
        {"colours-hd-untagged.avi", 1280, 720, mpeg4, {}, "bt709", true},
        {"colours-hd-601.mp4", 1280, 720, mpeg4, tagged601, "bt601", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args{"-f", "lavfi", "-i",
                  "testsrc2=size=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":rate=10",
                  "-frames:v", "2"};
        args.insert(args.end(), c.codec.begin(), c.codec.end());
        args.insert(args.end(), c.tags.begin(), c.tags.end());
        const std::string movie = TestMedia::Make(c.name, args);
        ASSERT_FALSE(movie.empty());
        const Pixels reference = Reference(std::string(c.name) + ".bgra", movie, c.matrix, false);
        ASSERT_EQ(reference.size(), std::size_t(c.width) * std::size_t(c.height) * 3u);
        int largest = 0;
        const Pixels graph = ThroughGraph(movie);
        std::string where = Compare(graph, reference, c.width, largest);
        EXPECT_LE(largest, 2) << "graph against ffmpeg: " << where;
        if (!c.ffmpeg)
            continue;
        const Pixels ffmpeg = ThroughFFmpeg(movie);
        where = Compare(ffmpeg, reference, c.width, largest);
        EXPECT_LE(largest, 2) << "FFmpeg against ffmpeg: " << where;
        where = Compare(ffmpeg, graph, c.width, largest);
        EXPECT_LE(largest, 2) << "FFmpeg against graph: " << where;
    }
}

// An untagged high-definition movie keeps BT.709 on the playback graph when
// the sizer makes its frames smaller than standard definition: the matrix
// follows the movie's own height. One flat colour, so that the graph's
// scaler changes nothing.
TEST_F(MovieColoursTest, ASmallerFrameKeepsTheMatrixOfTheMoviesOwnHeight)
{
    struct Halving : VisualSizer {
        void Adjust(std::int32_t& width, std::int32_t& height) override
        {
            width /= 2;
            height /= 2;
        }
    } halving;
    const std::string movie = TestMedia::Make(
        "colours-hd-flat.avi",
        {"-f", "lavfi", "-i", "color=c=0x3070C0:s=1280x720:r=10,format=yuv420p", "-frames:v", "2", "-c:v", "mpeg4",
         "-q:v", "2"});
    ASSERT_FALSE(movie.empty());
    // The codes of the picture's middle, decoded by the players' formula.
    const std::string codes = TestMedia::Make(
        "colours-hd-flat.yuv", {"-i", movie, "-frames:v", "1", "-vf", "crop=2:2:640:360", "-f", "rawvideo"});
    std::ifstream in(codes, std::ios::binary);
    const std::vector<unsigned char> yuv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(yuv.size(), 6u);
    PixelConversion::PlanarYuv planar;
    planar.planes[0] = yuv.data();
    planar.planes[1] = yuv.data() + 4;
    planar.planes[2] = yuv.data() + 5;
    planar.strides[0] = 2;
    planar.strides[1] = planar.strides[2] = 1;
    planar.width = planar.height = 2;
    const std::unique_ptr<PixelBuffer> expected(PixelBuffer::Create(2, 2, PixelKindBgra32, true));
    ASSERT_TRUE(PixelConversion::ConvertPlanarYuv(planar, *expected, PixelConversion::kBt709));
    const Pixels bt709(expected->GetData(), expected->GetData() + 3);

    VisualSourceService::GetInstance()->SetSizer(VisualKindMovie, &halving);
    const Pixels graph = ThroughGraph(movie);
    VisualSourceService::GetInstance()->SetSizer(VisualKindMovie, nullptr);
    ASSERT_EQ(graph.size(), 640u * 360u * 3u);
    const std::size_t middle = (180u * 640u + 320u) * 3u;
    for (std::size_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(graph[middle + channel], bt709[channel], 1) << "channel " << channel;
}

// Full-range JPEG codes are read as full range by either back end: black
// stays black and white reaches the blitter's white, as from a video-range
// movie. The picture's colour changes across it only; bringing the codes
// into video range rounds once more, hence one more level of slack, and the
// playback graph's JPEG decoder gives chroma a few codes off FFmpeg's where
// the colour changes fast.
TEST_F(MovieColoursTest, FullRangeMotionJpegKeepsItsRange)
{
    const std::string source = "color=c=black:s=64x48:r=10,format=yuvj420p,"
                               "geq=lum='X*255/63':cb='128+127*sin(X/5)':cr='128+127*cos(X/7)'";
    const std::string movie = TestMedia::Make("colours-mjpeg.avi", {"-f", "lavfi", "-i", source, "-frames:v", "2",
                                                                    "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"});
    ASSERT_FALSE(movie.empty());
    const Pixels reference = Reference("colours-mjpeg.bgra", movie, "bt601", true);
    ASSERT_EQ(reference.size(), 64u * 48u * 3u);
    EXPECT_LE(*std::min_element(reference.begin(), reference.begin() + 3), 1);
    int largest = 0;
    std::string where = Compare(ThroughFFmpeg(movie), reference, 64, largest);
    EXPECT_LE(largest, 3) << "FFmpeg: " << where;
    where = Compare(ThroughGraph(movie), reference, 64, largest);
    EXPECT_LE(largest, 6) << "graph: " << where;
}

} // namespace
