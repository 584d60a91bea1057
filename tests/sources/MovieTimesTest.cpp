// Every movie back end shows, at each time it is asked for, the picture that
// the ffmpeg command decodes for the frame of that time, through the
// player's own conversion, edge pixels included: forwards, backwards and
// past the end. The FFmpeg player shows the first picture at or after the
// time, the others the picture shown at the time; past the end every back
// end shows the last picture. The movies (tests/support/MovieFrames.h) are
// asked for at 0, 0.5, 5, 9.9, 12 and 2 s.
#include "BackEndsFixture.h"

#include "core/pixels/PixelConversion.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/vfw/VFWMoviePlayer.h"
#include "tests/support/MovieFrames.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MovieFrames;

const double kTimes[] = {0, 0.5, 5, 9.9, 12, 2};
// Waits for a real streaming thread, so a generous limit.
constexpr int kPatienceMs = 20000;

struct MovieTimesTest : BackEndsFixture {
    // Opens each form with a player, asks it for every time in turn and
    // compares what it shows with the reference frame of that time.
    template <class Show>
    void ExpectFrames(const std::vector<Form>& forms, int (*frameOf)(double), bool bgr, int tolerance, Show show)
    {
        std::vector<int> frames;
        for (double t : kTimes)
            frames.push_back(frameOf(t));
        for (const Form& form : forms) {
            SCOPED_TRACE(form.name);
            const std::string movie = MakeMovie(form);
            ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
            const Reference reference(form, movie, frames, bgr);
            ASSERT_TRUE(reference.IsWhole());
            show(movie, [&](double t, const Pixels& shown) {
                EXPECT_TRUE(Matches(shown, reference.Colours(frameOf(t)), form.width, tolerance))
                    << "at " << t << " s, frame " << frameOf(t);
            });
        }
    }
};

// The frame as 32-bit pixels; packed YUV through the players' formula.
template <class Player> Pixels Shown(Player& player)
{
    player.LockFrame();
    PixelBuffer* frame = player.GetUploadFrame();
    Pixels pixels;
    if (frame && frame->GetPixelKind() == PixelKindBgra32) {
        pixels = ColoursOf(*frame);
    } else if (frame && PixelConversion::IsYuv(frame->GetPixelKind())) {
        std::unique_ptr<PixelBuffer> rgb(
            PixelBuffer::Create(frame->GetWidth(), frame->GetHeight(), PixelKindBgra32, true));
        PixelConversion::ConvertYuv(*frame, *rgb, PixelConversion::kBt601);
        pixels = ColoursOf(*rgb);
    }
    player.UnlockFrame();
    return pixels;
}

using Check = std::function<void(double, const Pixels&)>;

// Starts the open player, paused or playing, and asks it for every time in
// turn; settle lets it take the picture of a time before it is looked at.
template <class Player, class Settle> void AskEveryTime(Player& player, bool paused, const Check& check, Settle settle)
{
    ASSERT_TRUE(player.IsOpen());
    ASSERT_TRUE(player.Start());
    if (paused)
        player.SetPlayState(PlayStatePaused);
    for (double t : kTimes) {
        player.ShowFrameAt(t);
        settle(player);
        check(t, Shown(player));
    }
    player.Stop();
}

TEST_F(MovieTimesTest, TheFFmpegPlayerShowsTheFirstPictureAtOrAfterEachTime)
{
    const std::vector<Form> forms = {
        {"times-odd.avi", 321, 241, kMpeg4},        {"times-even.avi", 320, 240, kMpeg4},
        {"times-tiny.mpg", 16, 16, kMpeg2},         {"times-mpeg2.mpg", 320, 240, kMpeg2},
        {"times-mjpeg.avi", 321, 241, kMjpeg},
    };
    ExpectFrames(forms, FirstAtOrAfter, false, 1, [](const std::string& movie, const Check& check) {
        FFMPEGMoviePlayer player(Wide(movie), true);
        player.OpenIfNeeded();
        AskEveryTime(player, false, check, [](FFMPEGMoviePlayer&) {});
    });
}

TEST_F(MovieTimesTest, ThePlaybackGraphShowsThePictureOfEachTime)
{
    const std::vector<Form> forms = {
        {"times-mpeg1.mpg", 640, 480, kMpeg1}, {"times-mpeg2.mpg", 320, 240, kMpeg2},
        {"times-tiny.mpg", 16, 16, kMpeg2},    {"times-odd.avi", 321, 241, kMpeg4},   {"times-h264.avi", 320, 240, kH264},
        {"times-h264.mp4", 320, 240, kH264},   {"times-h264.mkv", 320, 240, kH264},
        {"times-wmv2.wmv", 320, 240, kWmv},    {"times-wmv2.asf", 320, 240, {"-c:v", "wmv2", "-q:v", "3", "-f", "asf"}},
        {"times-raw.avi", 320, 240, {"-c:v", "rawvideo"}},
    };
    ExpectFrames(forms, ShownAt, false, 1, [](const std::string& movie, const Check& check) {
        DSMoviePlayer player(Wide(movie), false);
        player.OpenIfNeeded();
        // The player's own wait is short for a loaded machine.
        AskEveryTime(player, true, check,
                     [](DSMoviePlayer& graph) { EXPECT_TRUE(graph.UpdateFrame(kPatienceMs)); });
    });
}

TEST_F(MovieTimesTest, TheQuickTimeLayerShowsThePictureOfEachTime)
{
    const std::vector<Form> forms = {
        {"times-h264.mov", 320, 240, kH264},
        {"times-mpeg4.mov", 320, 240, kMpeg4},
    };
    ExpectFrames(forms, ShownAt, false, 1, [this](const std::string& movie, const Check& check) {
        auto player = Open(movie);
        // The first step lets QuickTime draw the new place, the second
        // copies the drawing.
        AskEveryTime(*player, true, check, [this](QTMoviePlayer& quickTime) {
            Step(quickTime, 0);
            Step(quickTime, 0);
        });
    });
}

TEST_F(MovieTimesTest, TheVideoForWindowsLayerShowsThePictureOfEachTime)
{
    const std::vector<Form> forms = {
        {"times-odd.avi", 321, 241, kMpeg4},
        {"times-mjpeg.avi", 321, 241, kMjpeg},
    };
    ExpectFrames(forms, ShownAt, true, 0, [](const std::string& movie, const Check& check) {
        VFWMoviePlayer player(Wide(movie));
        player.OpenIfNeeded();
        AskEveryTime(player, false, check, [](VFWMoviePlayer&) {});
    });
}

} // namespace
