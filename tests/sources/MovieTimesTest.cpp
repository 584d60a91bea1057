// Every movie back end shows, at each time it is asked for, the picture that
// the ffmpeg command decodes for the frame of that time, through the
// player's own conversion, edge pixels included: forwards, backwards and
// past the end. The FFmpeg player shows the first picture at or after the
// time, the others the picture shown at the time; past the end every back
// end shows the last picture. The movies (tests/support/MovieFrames.h) are
// asked for at 0, 0.5, 5, 9.9, 12 and 2 s; movies at other frame rates, whose
// last picture ends short of or beyond a whole second, at 9.9, 12 and 30 s.
#include "BackEndsFixture.h"

#include "core/pixels/PixelConversion.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/vfw/VFWMoviePlayer.h"
#include "tests/support/MovieFrames.h"

#include <cmath>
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

// Movies of 10 s at 24 and at 29.97 frames a second, whose every frame
// carries its own number and time.
struct RatedForm {
    Form form;
    const char* rate;  // as the ffmpeg command reads it
    double perSecond;
    int frames;
};

std::string MakeRatedMovie(const RatedForm& rated)
{
    const Form& form = rated.form;
    Args args{"-f", "lavfi", "-i",
              "testsrc2=s=" + std::to_string(form.width) + "x" + std::to_string(form.height) + ":r=" + rated.rate,
              "-frames:v", std::to_string(rated.frames)};
    args.insert(args.end(), form.codec.begin(), form.codec.end());
    return TestMedia::Make(form.name, args);
}

const RatedForm kH264Mkv24{{"end-h264-24.mkv", 320, 240, kH264}, "24", 24, 240};
const RatedForm kWmvAsf2997{{"end-wmv2-2997.asf", 320, 240, {"-c:v", "wmv2", "-q:v", "3", "-f", "asf"}},
                            "30000/1001", 30000.0 / 1001, 300};
const RatedForm kMpeg4Avi24{{"end-mpeg4-24.avi", 320, 240, kMpeg4}, "24", 24, 240};
const RatedForm kMpeg4Avi2997{{"end-mpeg4-2997.avi", 320, 240, kMpeg4}, "30000/1001", 30000.0 / 1001, 300};
const RatedForm kH264Mp42997{{"end-h264-2997.mp4", 320, 240, kH264}, "30000/1001", 30000.0 / 1001, 300};
const RatedForm kH264Mov24{{"end-h264-24.mov", 320, 240, kH264}, "24", 24, 240};
const RatedForm kMjpegAvi2997{{"end-mjpeg-2997.avi", 320, 240, kMjpeg}, "30000/1001", 30000.0 / 1001, 300};

// Past the end every back end shows the last picture, whatever the rate; the
// picture of 9.9 s comes first, so that a player that kept it is caught.
// The FFmpeg player shows the first picture at or after 9.9 s.
template <class Player, class Settle>
void ExpectLastPicturePastTheEnd(const std::vector<RatedForm>& forms, bool firstAtOrAfter, bool paused, bool bgr,
                                 int tolerance,
                                 const std::function<std::unique_ptr<Player>(const std::string&)>& open,
                                 Settle settle)
{
    for (const RatedForm& rated : forms) {
        SCOPED_TRACE(rated.form.name);
        const std::string movie = MakeRatedMovie(rated);
        ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
        const int last = rated.frames - 1;
        const double beforeAt = 9.9 * rated.perSecond;
        const int before = int(firstAtOrAfter ? std::ceil(beforeAt) : std::floor(beforeAt));
        const Reference reference(rated.form, movie, {before, last}, bgr);
        ASSERT_TRUE(reference.IsWhole());
        std::unique_ptr<Player> player = open(movie);
        ASSERT_TRUE(player && player->IsOpen());
        ASSERT_TRUE(player->Start());
        if (paused)
            player->SetPlayState(PlayStatePaused);
        for (const double t : {9.9, 12.0, 30.0, 9.9, 12.0}) {
            player->ShowFrameAt(t);
            settle(*player);
            const int frame = t < 10 ? before : last;
            EXPECT_TRUE(Matches(Shown(*player), reference.Colours(frame), rated.form.width, tolerance))
                << "at " << t << " s, frame " << frame;
        }
        player->Stop();
    }
}

TEST_F(MovieTimesTest, PastTheEndEveryBackEndShowsTheLastPictureAtAnyRate)
{
    {
        SCOPED_TRACE("FFmpeg");
        ExpectLastPicturePastTheEnd<FFMPEGMoviePlayer>(
            {kMpeg4Avi24, kMpeg4Avi2997, kMjpegAvi2997}, true, false, false, 1,
            [](const std::string& movie) {
                auto player = std::make_unique<FFMPEGMoviePlayer>(Wide(movie), true);
                player->OpenIfNeeded();
                return player;
            },
            [](FFMPEGMoviePlayer&) {});
    }
    {
        SCOPED_TRACE("playback graph");
        ExpectLastPicturePastTheEnd<DSMoviePlayer>(
            {kH264Mkv24, kWmvAsf2997, kMpeg4Avi24, kMpeg4Avi2997, kH264Mp42997}, false, true, false, 1,
            [](const std::string& movie) {
                auto player = std::make_unique<DSMoviePlayer>(Wide(movie), false);
                player->OpenIfNeeded();
                return player;
            },
            [](DSMoviePlayer& graph) { EXPECT_TRUE(graph.UpdateFrame(kPatienceMs)); });
    }
    {
        SCOPED_TRACE("QuickTime");
        ExpectLastPicturePastTheEnd<QTMoviePlayer>(
            {kH264Mov24}, false, true, false, 1, [this](const std::string& movie) { return Open(movie); },
            [this](QTMoviePlayer& quickTime) {
                Step(quickTime, 0);
                Step(quickTime, 0);
            });
    }
    {
        SCOPED_TRACE("Video for Windows");
        ExpectLastPicturePastTheEnd<VFWMoviePlayer>(
            {kMpeg4Avi24, kMjpegAvi2997}, false, false, true, 0,
            [](const std::string& movie) {
                auto player = std::make_unique<VFWMoviePlayer>(Wide(movie));
                player->OpenIfNeeded();
                return player;
            },
            [](VFWMoviePlayer&) {});
    }
}

} // namespace
