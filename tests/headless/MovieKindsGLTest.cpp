// pavo-render's frames of deck A playing the movies of the kinds a performer
// brings along (tests/support/MovieKinds.h), through the program's own
// loaders and engine: each graph frame shows, at 40 dB or more, ffmpeg's
// decoding of the movie frame of its graph time (the last picture that
// starts at or before it). Rendered at the movie's own size with deck A
// alone and the final effect at rest, the mix is the deck's picture.
#include "engine/offscreen/HeadlessEngine.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/MovieKinds.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace MovieKinds;

// Blue, green and red of every pixel, row after row, as the reference has them.
std::vector<double> ColoursOf(const HeadlessPicture& picture)
{
    std::vector<double> colours;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.RgbAt(x, y);
            colours.insert(colours.end(), {double(rgb & 0xFF), double(rgb >> 8 & 0xFF), double(rgb >> 16 & 0xFF)});
        }
    return colours;
}

// Renders deck A alone playing the kind's movie at its size, count frames
// at the rate, and compares each with the reference frame of its time.
void ExpectGraphFrames(const Kind& kind, double fps, int count)
{
    SCOPED_TRACE(kind.name);
    const std::string movie = TestMedia::Make(kind.name, kind.recipe);
    ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
    // The graph clock steps in whole milliseconds.
    const auto timeOf = [&](int k) { return std::round(k * 1000.0 / fps) / 1000.0; };
    std::vector<int> named;
    for (int k = 0; k < count; ++k)
        named.push_back(FrameAt(kind.times, timeOf(k)));
    const Reference reference(kind, movie, named);
    ASSERT_TRUE(reference.IsWhole());

    TempDir dir;
    MixProject project;
    project.Cell(0, 0).path = movie;
    const std::string file = dir.File("mix.xml");
    ASSERT_TRUE(project.Write(file));
    HeadlessOptions options;
    options.project = std::wstring(file.begin(), file.end());
    options.size = IntSize(kind.width, kind.height);
    options.frames = count;
    options.fps = fps;
    options.decks[0] = {0, 0};
    options.settings = {{L"MXAB", 0}};
    std::vector<HeadlessFrame> frames;
    std::string error;
    ASSERT_EQ(HeadlessEngine::Render(options, frames, error), HeadlessResult::Ok) << error;
    ASSERT_EQ(frames.size(), std::size_t(count));
    for (int k = 0; k < count; ++k)
        EXPECT_GE(Psnr(ColoursOf(frames[std::size_t(k)].main), reference.Colours(named[std::size_t(k)])), kLeastPsnr)
            << "graph frame " << k << ", movie time " << timeOf(k) << " s, frame " << named[std::size_t(k)];
}

TEST(MovieKindsGLTest, EachGraphFrameShowsTheDecodersPictureOfItsTime)
{
    // Two graph frames a second over the two-second movies, 4.8 over the
    // variable-rate ones, which falls between pictures in every part.
    for (const Kind& kind : InterlacedKinds())
        ExpectGraphFrames(kind, 2, 4);
    for (const Kind& kind : DeepKinds())
        ExpectGraphFrames(kind, 2, 4);
    const std::vector<Kind> variable = VariableKinds();
    ASSERT_EQ(variable.size(), 3u) << "ffmpeg could not make the parts";
    for (const Kind& kind : variable)
        ExpectGraphFrames(kind, 4.8, 24);
}

} // namespace
