// The movies of the kinds a performer brings along (tests/support/MovieKinds.h),
// each opened as the program opens it (its loaders, the MPEG-family option
// off), which gives every one of them to the playback graph, and asked for
// its pictures at several times and past the end, paused. Each shown picture
// is compared with ffmpeg's decoding of the frame its time names: the last
// picture that starts at or before it; past the end the last one.
#include "BackEndsFixture.h"

#include "sources/dshow/DSMoviePlayer.h"
#include "tests/support/MovieKinds.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MovieKinds;

// Waits for a real streaming thread, so a generous limit.
constexpr int kPatienceMs = 20000;

// The frame's 32-bit pixels' blue, green and red, row after row.
std::vector<double> Shown(DSMoviePlayer& player)
{
    std::vector<double> colours;
    player.LockFrame();
    if (PixelBuffer* frame = player.GetUploadFrame(); frame && frame->GetPixelKind() == PixelKindBgra32)
        for (std::int32_t y = 0; y < frame->GetHeight(); ++y)
            for (std::int32_t x = 0; x < frame->GetWidth(); ++x)
                colours.insert(colours.end(), frame->GetRow(y) + 4 * x, frame->GetRow(y) + 4 * x + 3);
    player.UnlockFrame();
    return colours;
}

struct MovieKindsTest : BackEndsFixture {
    void SetUp() override
    {
        BackEndsFixture::SetUp();
        // The program's loaders, as it installs them at start-up.
        VisualSourceService::GetInstance()->InstallHandlers(false);
    }

    // Opens the movie as the program does and asks for each time in turn,
    // paused, comparing each picture with the reference frame of its time.
    void ExpectPictures(const Kind& kind, const std::vector<double>& asked)
    {
        SCOPED_TRACE(kind.name);
        const std::string movie = TestMedia::Make(kind.name, kind.recipe);
        ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
        std::vector<int> frames;
        for (double t : asked)
            frames.push_back(FrameAt(kind.times, t));
        const Reference reference(kind, movie, frames);
        ASSERT_TRUE(reference.IsWhole());

        Path path(Wide(movie).c_str());
        std::unique_ptr<VisualSource> source(VisualSourceService::GetInstance()->CreateSource(path));
        auto* player = dynamic_cast<DSMoviePlayer*>(source.get());
        ASSERT_TRUE(player) << "the program gives it to the playback graph";
        ASSERT_EQ(player->GetWidth(), kind.width);
        ASSERT_EQ(player->GetHeight(), kind.height);
        ASSERT_TRUE(player->Start());
        player->SetPlayState(PlayStatePaused);
        for (double t : asked) {
            player->ShowFrameAt(t);
            EXPECT_TRUE(player->UpdateFrame(kPatienceMs));
            const int frame = FrameAt(kind.times, t);
            EXPECT_GE(Psnr(Shown(*player), reference.Colours(frame)), kLeastPsnr)
                << "at " << t << " s, frame " << frame << " (starting at " << kind.times[std::size_t(frame)] << " s)";
        }
        player->Stop();
    }
};

// Two seconds at 25 frames a second: before, at and between pictures, past
// the end, and back.
const std::vector<double> kTwoSeconds = {0, 0.5, 1.3, 1.98, 5, 0.7};

TEST_F(MovieKindsTest, InterlacedMoviesShowTheDecodersPictures)
{
    for (const Kind& kind : InterlacedKinds())
        ExpectPictures(kind, kTwoSeconds);
}

TEST_F(MovieKindsTest, TenBitAndFullChromaPicturesKeepTheirDepthAndColourResolution)
{
    for (const Kind& kind : DeepKinds())
        ExpectPictures(kind, kTwoSeconds);
}

TEST_F(MovieKindsTest, AVariableRateMovieShowsThePictureOfEachTime)
{
    // Between pictures in each part, just before a picture's start, across
    // the parts' borders, past the end, and back.
    const std::vector<double> asked = {0.25, 0.29, 1.55, 2.95, 3.05, 3.55, 3.99, 4.01, 4.51, 4.95, 9, 0.12};
    const std::vector<Kind> kinds = VariableKinds();
    ASSERT_EQ(kinds.size(), 3u) << "ffmpeg could not make the parts";
    for (const Kind& kind : kinds)
        ExpectPictures(kind, asked);
}

} // namespace
