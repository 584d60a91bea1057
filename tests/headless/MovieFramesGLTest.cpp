// pavo-render's frames of a deck playing a movie, whichever back end plays
// it: each graph frame shows the movie frame of its graph time, as the back
// end names the frame of a time (the first picture at or after it on the
// FFmpeg player, the one shown at it on the others), in the movie forms of
// tests/support/MovieFrames.h. Rendered at the movie's
// own size with deck A alone and the final effect at rest, the mix is the
// deck's picture.
#include "engine/headless/HeadlessEngine.h"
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
    // on the deck in the first frame and its clock in the second; each
    // frame then shows the picture that the step of the frame before
    // decoded for its time.
    constexpr int kGraphFrames = 14;
    constexpr double kFps = 10;
    constexpr int kLag = 2;
    const auto movieTime = [&](int k) { return (k - kLag) / kFps; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.name);
        const std::string movie = MakeMovie(c.form);
        ASSERT_FALSE(movie.empty());
        std::vector<int> named;
        for (int k = kLag; k < kGraphFrames; ++k)
            named.push_back(c.frameOf(movieTime(k)));
        const Reference reference(c.form, movie, named, false);
        ASSERT_TRUE(reference.IsWhole());

        TempDir dir;
        MixProject project;
        project.Cell(0, 0).path = movie;
        const std::string file = dir.File("mix.xml");
        ASSERT_TRUE(project.Write(file));
        HeadlessOptions options;
        options.project = std::wstring(file.begin(), file.end());
        options.size = IntSize(c.form.width, c.form.height);
        options.frames = kGraphFrames;
        options.fps = kFps;
        options.decks[0] = {0, 0};
        options.settings = {{L"MXAB", 0}};
        std::vector<HeadlessFrame> frames;
        std::string error;
        ASSERT_EQ(HeadlessEngine::Render(options, frames, error), HeadlessResult::Ok) << error;
        ASSERT_EQ(frames.size(), std::size_t(kGraphFrames));
        // Neighbouring movie frames differ by a mean of several levels; the
        // card's sampling of an odd size's last column leaves a few pixels a
        // few levels off.
        for (int k = kLag; k < kGraphFrames; ++k)
            EXPECT_LT(MeanDifference(ColoursOf(frames[std::size_t(k)].main),
                                     reference.Colours(c.frameOf(movieTime(k)))),
                      0.05)
                << "graph frame " << k << ", movie time " << movieTime(k) << " s, frame "
                << c.frameOf(movieTime(k));
    }
}

} // namespace
