// Movies whose data ends before their headers say, opened through the
// program's loaders as a cell opens them: a Windows Media file cut short
// shows the picture of each time the ffmpeg command decodes from it, and past
// the end of its pictures the last one; a movie whose video stream holds no
// picture is refused by every back end with one line that names it.
#include "BackEndsFixture.h"

#include "sources/cameras/CameraEnumerator.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/PictureLimits.h"
#include "sources/VisualHandler.h"
#include "sources/vfw/VFWMoviePlayer.h"
#include "tests/support/MovieFrames.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MovieFrames;

// Waits for a real streaming thread, so a generous limit.
constexpr int kPatienceMs = 20000;

struct MovieEndsTest : BackEndsFixture {
    void SetUp() override
    {
        BackEndsFixture::SetUp();
        VisualSourceService::GetInstance()->InstallHandlers(false);
    }
    void TearDown() override
    {
        CameraEnumerator::Uninstall();
        BackEndsFixture::TearDown();
    }
    std::unique_ptr<VisualSource> OpenAsACell(const std::string& file)
    {
        Path path(Wide(file));
        return std::unique_ptr<VisualSource>(VisualSourceService::GetInstance()->CreateSource(path));
    }
    TempDir dir;
};

// The bytes of an ASF file up to its data packet that holds the given share
// of the file: its header and whole packets, as a copy cut short keeps them.
std::vector<char> CutAtPacket(const std::vector<char>& bytes, double share)
{
    // The file properties object (its packet size 92 bytes in) and the data
    // object (its packets 50 bytes in), found by their identifiers.
    const unsigned char properties[] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    const unsigned char data[] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    const auto find = [&](const unsigned char (&id)[16]) {
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id),
                                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
        return std::size_t(at - bytes.begin());
    };
    const std::size_t header = find(properties), packets = find(data) + 50;
    if (header + 96 > bytes.size() || packets > bytes.size())
        return {};
    std::uint32_t packet = 0;
    std::memcpy(&packet, bytes.data() + header + 92, sizeof packet);
    if (packet == 0)
        return {};
    const std::size_t kept = std::size_t(double(bytes.size()) * share);
    return std::vector<char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(packets + (kept - packets) / packet * packet));
}

Pixels Shown(VisualSource& source)
{
    source.LockFrame();
    PixelBuffer* frame = source.GetUploadFrame();
    const Pixels pixels = frame && frame->GetPixelKind() == PixelKindBgra32 ? ColoursOf(*frame) : Pixels();
    source.UnlockFrame();
    return pixels;
}

// A WMV2 file of 10 s cut to its first tenth: the graph seeks only within
// the pictures that are left, and past them shows the last, whatever the
// time asked and however far past the end of the data it lies.
TEST_F(MovieEndsTest, ACutWindowsMediaFileShowsItsLastPicturePastTheEndOfItsData)
{
    const Form whole{"ends-whole.wmv", 320, 240, kWmv};
    const std::string movie = MakeMovie(whole);
    ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
    std::ifstream in(movie, std::ios::binary);
    const std::vector<char> cut = CutAtPacket(std::vector<char>(std::istreambuf_iterator<char>(in), {}), 0.1);
    ASSERT_FALSE(cut.empty());
    const Form form{"ends-cut.wmv", 320, 240, kWmv};
    const std::string file = dir.File(form.name);
    std::ofstream(file, std::ios::binary).write(cut.data(), std::streamsize(cut.size()));
    // The pictures the ffmpeg command decodes from what is left.
    const std::string all =
        TestMedia::Make("ends-cut-count.yuv", {"-i", file, "-f", "rawvideo", "-pix_fmt", "yuv420p"});
    const int pictures = int(std::filesystem::file_size(all) / (320 * 240 * 3 / 2));
    ASSERT_GT(pictures, 10);
    ASSERT_LT(pictures, kFrames / 2);
    const int last = pictures - 1;
    const double lastStart = double(last) / kRate;

    std::unique_ptr<VisualSource> source = OpenAsACell(file);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->GetLoader());
    EXPECT_EQ(source->GetLoader()->GetId(), MakeFourCC("DS__"));
    auto* player = dynamic_cast<DSMoviePlayer*>(source.get());
    ASSERT_TRUE(player);
    EXPECT_LT(player->GetDuration(), 2.0) << "the duration is where the pictures end";
    const double times[] = {0.1, lastStart / 2, lastStart + 0.01, 5.0, 9.9, 0.1};
    std::vector<int> frames;
    for (double t : times)
        frames.push_back(std::min(ShownAt(t), last));
    const Reference reference(form, file, frames, false);
    ASSERT_TRUE(reference.IsWhole());

    ASSERT_TRUE(player->Start());
    player->SetPlayState(PlayStatePaused);
    for (double t : times) {
        player->ShowFrameAt(t);
        EXPECT_TRUE(player->UpdateFrame(kPatienceMs)) << "at " << t << " s";
        EXPECT_FALSE(player->IsPictureComing()) << "at " << t << " s";
        const int frame = std::min(ShownAt(t), last);
        EXPECT_TRUE(Matches(Shown(*player), reference.Colours(frame), form.width, 1))
            << "at " << t << " s, frame " << frame;
    }
    player->Stop();
}

// An AVI with a video stream and not one picture in it, alone or beside a
// sound stream: every back end refuses it, the first to ask says why once,
// and the refusal is kept for the line that reports the cell.
TEST_F(MovieEndsTest, AMovieWhoseVideoStreamHoldsNoPictureIsRefusedWithOneLine)
{
    const Args pictures{"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25"};
    const Args none{"-frames:v", "0", "-c:v", "mpeg4"};
    struct Case {
        const char* name;
        Args recipe;
    };
    Args withSound = pictures;
    withSound.insert(withSound.end(), {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "pcm_s16le", "-shortest"});
    const Case cases[] = {{"no-pictures.avi", pictures}, {"no-pictures-sound.avi", withSound}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args recipe = c.recipe;
        recipe.insert(recipe.end(), none.begin(), none.end());
        const std::string made = TestMedia::Make(c.name, recipe);
        ASSERT_FALSE(made.empty()) << "ffmpeg could not make the movie";
        // A copy of its own, so that no other test has read it before.
        const std::string file = dir.File(c.name);
        std::filesystem::copy_file(made, file);
        const std::wstring path = Wide(file);
        trace->Clear();
        EXPECT_EQ(OpenAsACell(file), nullptr);
        std::vector<std::wstring> named;
        for (const std::wstring& line : trace->LogLines())
            if (line.find(path) != std::wstring::npos)
                named.push_back(line);
        EXPECT_EQ(named, std::vector<std::wstring>{L"FFMPEG: movie " + path + L" holds no picture: not opened"});
        EXPECT_EQ(GetPictureRefusal(path), L"the movie holds no picture");

        FFMPEGMoviePlayer ffmpeg(path, true);
        EXPECT_FALSE(ffmpeg.OpenIfNeeded()) << "FFmpeg, the MPEG-family option on";
        DSMoviePlayer graph(path, false);
        EXPECT_FALSE(graph.OpenIfNeeded()) << "playback graph";
        EXPECT_FALSE(Open(file)->IsOpen()) << "QuickTime";
        VFWMoviePlayer vfw(path);
        EXPECT_FALSE(vfw.OpenIfNeeded()) << "Video for Windows";
    }
}

} // namespace
