// Mirror, Tiling, Kaleido and RotoZoom drawn off screen and read back, each on its
// first frame and on a later one.
#include "tests/effects/HarnessFixture.h"

#include "effects/builtin/KaleidoProcessor.h"
#include "effects/builtin/MirrorProcessor.h"
#include "effects/builtin/RotoZoomProcessor.h"
#include "effects/builtin/TilingProcessor.h"

#include <functional>

namespace {

// Runs each effect at time 0 and again later with the same processor, since a first frame may take
// a path of its own. The results are held against the input remapped on the CPU where the mapping
// is exact, and otherwise against the output's own reflections, which needs no copy of the
// effect's formula. Since a reflection check also passes on a plain fill, such tests add a check
// that the effect really drew.
constexpr double kLater = 0.75;

// The picture with every pixel taken from (x, y) -> where(x, y).
HarnessPicture Remap(const HarnessPicture& in, const std::function<std::pair<int, int>(int, int)>& where)
{
    // The mapping runs from output to source, so each output pixel is written exactly once. With
    // where returning kWidth - 1 - x, output column 0 reads the last input column. The coordinates
    // returned have to lie inside the input.
    HarnessPicture out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const auto [sx, sy] = where(x, y);
            out.At(x, y) = in.At(sx, sy);
        }
    return out;
}

// The largest channel difference of a pixel from its best match among the
// other picture's pixels at most one away.
int DistanceWithinAPixel(const HarnessPicture& a, const HarnessPicture& b)
{
    // Measured from a to b only, so the order of the arguments counts: each pixel of a looks for a
    // partner in b, not the other way round.
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // One more than the largest possible channel difference, so the first neighbour inside
            // the picture replaces it.
            int best = 256;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    // At the border fewer neighbours remain: a corner pixel has four candidates
                    // instead of nine.
                    if (bx < 0 || by < 0 || bx >= b.width || by >= b.height)
                        continue;
                    // The worst of the four channels counts, so a single neighbour has to match in
                    // all of them; red from one and green from another will not do.
                    int d = 0;
                    for (int ch = 0; ch < 4; ++ch)
                        d = std::max(d, std::abs(a.Channel(x, y, ch) - b.Channel(bx, by, ch)));
                    best = std::min(best, d);
                }
            worst = std::max(worst, best);
        }
    return worst;
}

TEST_F(HarnessFixture, MirrorAtTheCornersMirrorsTheWholeInputPixelExactly)
{
    ASSERT_TRUE(Open(0));
    Mirror mirror;
    std::unique_ptr<Processor> processor = Start(mirror);
    ASSERT_NE(processor, nullptr);
    const HarnessPicture in = HarnessPictures::Marker(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(in);
    // The fill makes an output that was not drawn show up as a difference instead of passing on
    // leftover content.
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    struct Case {
        const char* what;
        float x, y;
        HarnessPicture expected;
    };
    // With the parameters at a corner one reflection covers the whole output, so the expected
    // picture is a pure reordering of input pixels and the comparison can demand a distance of 0.
    const Case cases[] = {
        {"left to right", 0, 0, Remap(in, [](int x, int y) { return std::pair(kWidth - 1 - x, y); })},
        {"top to bottom", 1, 1, Remap(in, [](int x, int y) { return std::pair(x, kHeight - 1 - y); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float parameters[2] = {c.x, c.y};
        for (double time : {0.0, kLater}) {
            ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 2, parameters));
            EXPECT_EQ(Distance(Read(output), c.expected, true), 0) << "time " << time;
        }
    }
}

TEST_F(HarnessFixture, MirrorAtItsDefaultsShowsFourMirroredQuarters)
{
    ASSERT_TRUE(Open(0));
    Mirror mirror;
    std::unique_ptr<Processor> processor = Start(mirror);
    ASSERT_NE(processor, nullptr);
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Marker(kWidth, kHeight));
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    const float parameters[2] = {0.5f, 0.5f};
    for (double time : {0.0, kLater}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 2, parameters));
        const HarnessPicture out = Read(output);
        // The output is compared with its own reflection, once left to right and once top to
        // bottom. That proves the symmetry but not what is shown; the channel checks below settle
        // which way up the quarters are.
        EXPECT_LE(Distance(out, Remap(out, [](int x, int y) { return std::pair(kWidth - 1 - x, y); }), true), 1);
        EXPECT_LE(Distance(out, Remap(out, [](int x, int y) { return std::pair(x, kHeight - 1 - y); }), true), 1);
        // The lower left quarter is upright: the red block at its top left,
        // the green bar at its bottom.
        EXPECT_GE(out.Channel(2, kHeight / 2 + 2, 2), 200);
        // Channel 2 is red and channel 1 green. Each colour is checked where it belongs and where
        // it must be missing, so a quarter drawn upside down fails even though it is just as
        // symmetric.
        EXPECT_LE(out.Channel(2, kHeight - 2, 2), 60);
        EXPECT_GE(out.Channel(2, kHeight - 1, 1), 200);
        EXPECT_LE(out.Channel(2, kHeight / 2 + 2, 1), 60);
    }
}

TEST_F(HarnessFixture, TilingAtLevelZeroKeepsTheInputsEdgesWithinAPixel)
{
    ASSERT_TRUE(Open(0));
    Tiling tiling;
    std::unique_ptr<Processor> processor = Start(tiling);
    ASSERT_NE(processor, nullptr);
    const HarnessPicture in = HarnessPictures::Marker(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(in);
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    const float parameters[1] = {0.0f};
    for (double time : {0.0, kLater}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 1, parameters));
        // Edges may land one pixel off, but after that search no channel may differ by more than
        // 12 of 255.
        EXPECT_LE(DistanceWithinAPixel(Read(output), in), 12);
    }
}

TEST_F(HarnessFixture, KaleidoWithFourSectorsMirrorsAcrossEveryBorder)
{
    // The picture has to be square because the check below swaps x and y: (5, 47) becomes (47, 5),
    // which lies inside only when both sides are equal.
    constexpr int kSide = 48;
    HarnessOptions options;
    options.level = 0;
    options.size = IntSize(kSide, kSide);
    std::string error;
    ASSERT_TRUE(harness.Open(options, error)) << error;
    Kaleido kaleido;
    std::unique_ptr<Processor> processor = Start(kaleido);
    ASSERT_NE(processor, nullptr);
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Marker(kSide, kSide));
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    const float parameters[2] = {0.5f, 0.0f};
    for (double time : {0.0, kLater}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 2, parameters));
        const HarnessPicture out = Read(output);
        // Reflection across one diagonal, then below across the other. An output that passes both
        // is also unchanged by a half turn, the two reflections combined.
        EXPECT_LE(Distance(out, Remap(out, [](int x, int y) { return std::pair(y, x); }), true), 2);
        EXPECT_LE(
            Distance(out, Remap(out, [](int x, int y) { return std::pair(kSide - 1 - y, kSide - 1 - x); }), true),
            2);
        // A target still holding its fill would pass both diagonal checks, so this one proves that
        // something was drawn.
        EXPECT_NE(Distance(out, HarnessPictures::Solid(kSide, kSide, kUntouched), true), 0);
    }
}

TEST_F(HarnessFixture, RotoZoomAtTheMiddleGivesTheSamePictureEveryFrame)
{
    ASSERT_TRUE(Open(0));
    RotoZoom rotoZoom;
    std::unique_ptr<Processor> processor = Start(rotoZoom);
    ASSERT_NE(processor, nullptr);
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Marker(kWidth, kHeight));
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    const float still[2] = {0.5f, 0.5f};
    ASSERT_TRUE(harness.RunFrame(*processor, 0.0, output, input, 2, still));
    const HarnessPicture first = Read(output);
    // Without this check, frames that all left the fill in place would count as the same picture.
    EXPECT_NE(Distance(first, HarnessPictures::Solid(kWidth, kHeight, kUntouched), true), 0);
    // The processor is kept between frames, so any movement that builds up with time or with the
    // frame count would show here.
    for (double time : {kLater, 2 * kLater}) {
        ASSERT_TRUE(harness.RunFrame(*processor, time, output, input, 2, still));
        EXPECT_EQ(Distance(Read(output), first, true), 0) << "time " << time;
    }
    // The defaults zoom in: a later frame differs.
    const float defaults[2] = {0.5f, 0.8f};
    // Still the same processor, now at 2.25 seconds, so the change of the second parameter has to
    // take effect on a running processor.
    ASSERT_TRUE(harness.RunFrame(*processor, 3 * kLater, output, input, 2, defaults));
    EXPECT_GT(Distance(Read(output), first, true), 0);
}

} // namespace
