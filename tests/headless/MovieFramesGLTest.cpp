// pavo-render's frames of a deck playing a movie, whichever back end plays
// it: each graph frame shows the movie frame of its graph time, as the back
// end names the frame of a time (the first picture at or after it on the
// FFmpeg player, the one shown at it on the others), in the movie forms of
// tests/support/MovieFrames.h. Rendered at the movie's
// own size with deck A alone and the final effect at rest, the mix is the
// deck's picture.
#include "engine/offscreen/HeadlessEngine.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/MovieFrames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace MovieFrames;

Pixels ColoursOf(const HeadlessPicture& picture)
{
    Pixels pixels;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.RgbAt(x, y);
            pixels.insert(pixels.end(), {int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)});
        }
    return pixels;
}

double MeanDifference(const Pixels& a, const Pixels& b)
{
    if (a.size() != b.size() || a.empty())
        return 256;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

// Renders deck A alone playing the movie at the form's size, the final
// effect at rest, so that each frame's mix is the deck's picture.
HeadlessResult RenderDeckA(const std::string& movie, const Form& form, double fps, int count,
                           std::vector<HeadlessFrame>& frames, std::string& error)
{
    TempDir dir;
    MixProject project;
    project.Cell(0, 0).path = movie;
    const std::string file = dir.File("mix.xml");
    if (!project.Write(file)) {
        error = "the project " + file + " could not be written";
        return HeadlessResult::Failure;
    }
    HeadlessOptions options;
    options.project = std::wstring(file.begin(), file.end());
    options.size = IntSize(form.width, form.height);
    options.frames = count;
    options.fps = fps;
    options.decks[0] = {0, 0};
    options.settings = {{L"MXAB", 0}};
    return HeadlessEngine::Render(options, frames, error);
}

TEST(MovieFramesGLTest, EachGraphFrameShowsTheMovieFrameOfItsTime)
{
    struct Case {
        Form form;
        int (*frameOf)(double);
    };
    // The program leaves the MPEG family to the playback graph.
    const Case cases[] = {
        {{"times-mpeg1.mpg", 640, 480, kMpeg1}, ShownAt},         // the playback graph
        {{"times-mpeg2.mpg", 320, 240, kMpeg2}, ShownAt},
        {{"times-odd.avi", 321, 241, kMpeg4}, ShownAt},
        {{"times-mjpeg.avi", 321, 241, kMjpeg}, FirstAtOrAfter},  // the FFmpeg player
        {{"times-h264.mov", 320, 240, kH264}, ShownAt},           // the QuickTime layer
    };
    // Graph frames at 10 a second, 2.5 movie frames apart. The cell starts
    // on the deck and its clock in the first frame, and each frame shows the
    // picture of its own time.
    constexpr int kGraphFrames = 14;
    constexpr double kFps = 10;
    const auto movieTime = [&](int k) { return k / kFps; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.name);
        const std::string movie = MakeMovie(c.form);
        ASSERT_FALSE(movie.empty());
        std::vector<int> named;
        for (int k = 0; k < kGraphFrames; ++k)
            named.push_back(c.frameOf(movieTime(k)));
        const Reference reference(c.form, movie, named, false);
        ASSERT_TRUE(reference.IsWhole());

        std::vector<HeadlessFrame> frames;
        std::string error;
        ASSERT_EQ(RenderDeckA(movie, c.form, kFps, kGraphFrames, frames, error), HeadlessResult::Ok) << error;
        ASSERT_EQ(frames.size(), std::size_t(kGraphFrames));
        // Neighbouring movie frames differ by a mean of several levels; the
        // card's sampling of an odd size's last column leaves a few pixels a
        // few levels off.
        for (int k = 0; k < kGraphFrames; ++k)
            EXPECT_LT(MeanDifference(ColoursOf(frames[std::size_t(k)].main),
                                     reference.Colours(c.frameOf(movieTime(k)))),
                      0.05)
                << "graph frame " << k << ", movie time " << movieTime(k) << " s, frame "
                << c.frameOf(movieTime(k));
    }
}

} // namespace

namespace {

// The movie frame a picture shows: the one of the reference's frames it is
// nearest to.
int FrameShown(const HeadlessPicture& picture, const Reference& reference, int frames)
{
    const Pixels shown = ColoursOf(picture);
    int best = -1;
    double nearest = 256;
    for (int n = 0; n < frames; ++n)
        if (const double d = MeanDifference(shown, reference.Colours(n)); d < nearest) {
            nearest = d;
            best = n;
        }
    return best;
}

std::string Sequence(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

} // namespace

TEST(MovieFramesGLTest, FromTheFirstGraphFrameEachShowsThePictureOfItsOwnTime)
{
    // Grey movies at 25 frames a second whose frame n has luma 16 + 4n: the
    // picture tells its frame number. The graph runs at 30 frames a second,
    // so its frames at 0, 33, 67, 100 ms ... fall on movie frames 0, 0, 1,
    // 2 ... and now and then one is skipped; a graph frame showing the
    // picture its frame before decoded reads one behind from the third on.
    constexpr int kMovieFrames = 40;
    constexpr int kGraphFrames = 24;
    struct Case {
        Form form;
        int (*frameOf)(double);
    };
    const Case cases[] = {
        {{"numbered-mpeg1.mpg", 64, 48, kMpeg1}, ShownAt},         // the playback graph
        {{"numbered-mpeg4.avi", 64, 48, kMpeg4}, ShownAt},
        {{"numbered-mjpeg.avi", 64, 48, kMjpeg}, FirstAtOrAfter},  // the FFmpeg player
        {{"numbered-h264.mov", 64, 48, kH264}, ShownAt},           // the QuickTime layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.name);
        Args args{"-f", "lavfi", "-i", TestMedia::LumaRamp(c.form.width, c.form.height, kRate), "-frames:v",
                  std::to_string(kMovieFrames)};
        args.insert(args.end(), c.form.codec.begin(), c.form.codec.end());
        const std::string movie = TestMedia::Make(c.form.name, args);
        ASSERT_FALSE(movie.empty());
        std::vector<int> all;
        for (int n = 0; n < kMovieFrames; ++n)
            all.push_back(n);
        const Reference reference(c.form, movie, all, false);
        ASSERT_TRUE(reference.IsWhole());

        constexpr double kFps = 30;
        std::vector<HeadlessFrame> frames;
        std::string error;
        ASSERT_EQ(RenderDeckA(movie, c.form, kFps, kGraphFrames, frames, error), HeadlessResult::Ok) << error;
        ASSERT_EQ(frames.size(), std::size_t(kGraphFrames));
        std::vector<int> shown, expected;
        for (int k = 0; k < kGraphFrames; ++k) {
            // The graph clock steps in whole milliseconds.
            const double t = std::round(k * 1000.0 / kFps) / 1000.0;
            expected.push_back(c.frameOf(t));
            shown.push_back(FrameShown(frames[std::size_t(k)].main, reference, kMovieFrames));
        }
        EXPECT_EQ(shown, expected) << "shown " << Sequence(shown) << "\nwanted " << Sequence(expected);
    }
}
