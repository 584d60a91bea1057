// The comic page drawn off screen: its panels and frames, and which panel
// goes live when, frame after frame with a different solid input on each
// frame, so that frozen and live panels can be told apart.
#include "tests/effects/HarnessFixture.h"

#include "effects/builtin/ComicProcessor.h"

#include "tests/support/ScriptedTempoSource.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct PagePanel {
    float x, y, width, height;
};

// The page's five panels, in page coordinates (y down).
constexpr PagePanel kPanels[ComicProcessor::kPanelCount] = {
    {0.033f, 0.051f, 0.525f, 0.422f}, {0.587f, 0.051f, 0.374f, 0.422f}, {0.033f, 0.526f, 0.324f, 0.422f},
    {0.386f, 0.526f, 0.248f, 0.422f}, {0.661f, 0.526f, 0.3f, 0.422f},
};

constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// A different opaque colour for each frame.
std::uint32_t FrameColour(int k)
{
    const std::uint32_t r = std::uint32_t(30 + 23 * k) & 0xFF, g = std::uint32_t(200 - 17 * k) & 0xFF,
                        b = std::uint32_t(60 + 11 * k) & 0xFF;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

struct ComicFixture : HarnessFixture {
    static std::uint32_t AtCentre(const HarnessPicture& picture, const PagePanel& p)
    {
        return picture.At(int((p.x + p.width / 2) * float(picture.width)),
                          int((p.y + p.height / 2) * float(picture.height)));
    }
};

// What the page shows at page coordinates: the picture inside each frame,
// inset by 0.0075 across and 0.01 up and down in clip units, the white
// frame round it, black elsewhere.
std::uint32_t PageAt(float x, float y, std::uint32_t picture)
{
    for (const PagePanel& p : kPanels) {
        if (x < p.x || x > p.x + p.width || y < p.y || y > p.y + p.height)
            continue;
        const float dx = 0.0075f / 2, dy = 0.01f / 2;
        const bool inside = x > p.x + dx && x < p.x + p.width - dx && y > p.y + dy && y < p.y + p.height - dy;
        return inside ? picture : kWhite;
    }
    return kBlack;
}

// Every pixel against the page drawn on the CPU, at a size where the frames
// are 2.4 pixels wide; pixels whose centre lies within a tenth of a pixel of
// an edge are left out.
TEST_F(ComicFixture, ThePageShowsFiveWhiteFramedPanelsOnBlack)
{
    const int w = 640, h = 480;
    ASSERT_TRUE(Open(0, IntSize(w, h)));
    Comic comic;
    std::unique_ptr<Processor> processor = Start(comic);
    ASSERT_NE(processor, nullptr);
    GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
    const std::uint32_t in = FrameColour(3);
    const float defaults[2] = {0.0f, 0.2f};
    ASSERT_TRUE(harness.RunFrame(*processor, 0.0, output, harness.AddTexture(HarnessPictures::Solid(w, h, in)), 2,
                                 defaults));
    const HarnessPicture picture = Read(output);
    int compared = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float cx = (float(x) + 0.5f) / float(w), cy = (float(y) + 0.5f) / float(h);
            const float ex = 0.1f / float(w), ey = 0.1f / float(h);
            const std::uint32_t expected = PageAt(cx, cy, in);
            if (PageAt(cx - ex, cy, in) != expected || PageAt(cx + ex, cy, in) != expected ||
                PageAt(cx, cy - ey, in) != expected || PageAt(cx, cy + ey, in) != expected)
                continue;
            ++compared;
            if (picture.At(x, y) != expected && ++wrong <= 10)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << picture.At(x, y) << " instead of "
                              << expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(compared, w * h * 9 / 10);
}

// Each panel shows a centred crop of the input with the panel's
// proportions, the right way up.
TEST_F(ComicFixture, EachPanelShowsACentredCropOfTheInput)
{
    const int w = 640, h = 480;
    ASSERT_TRUE(Open(0, IntSize(w, h)));
    Comic comic;
    std::unique_ptr<Processor> processor = Start(comic);
    ASSERT_NE(processor, nullptr);
    GPU::RenderTarget2D* output = harness.AddTarget();
    const HarnessPicture ramp = HarnessPictures::Ramp(w, h);
    ASSERT_TRUE(harness.RunFrame(*processor, 0.0, output, harness.AddTexture(ramp), 0, nullptr));
    const HarnessPicture picture = Read(output);
    for (int i = 0; i < ComicProcessor::kPanelCount; ++i) {
        SCOPED_TRACE(i);
        const PagePanel& p = kPanels[i];
        const float sx = p.height > p.width ? p.width / p.height : 1.0f;
        const float sy = p.height < p.width ? p.height / p.width : 1.0f;
        for (const float fx : {0.15f, 0.5f, 0.85f})
            for (const float fy : {0.15f, 0.5f, 0.85f}) {
                const int px = int((p.x + fx * p.width) * float(w)), py = int((p.y + fy * p.height) * float(h));
                // The picture sits inside the frame; its texture window is the crop.
                const float left = p.x + 0.0075f / 2, width = p.width - 0.0075f;
                const float top = p.y + 0.01f / 2, height = p.height - 0.01f;
                const float u = 0.5f - sx / 2 + sx * ((float(px) + 0.5f) / float(w) - left) / width;
                const float v = 0.5f - sy / 2 + sy * ((float(py) + 0.5f) / float(h) - top) / height;
                const std::uint32_t expected = ramp.At(int(u * float(w)), int(v * float(h)));
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(picture.Channel(px, py, ch), int(expected >> (8 * ch) & 0xFF), 3)
                        << "at " << fx << ", " << fy << " channel " << ch;
            }
    }
}

TEST_F(ComicFixture, TheLivePanelMovesOnWithTimeOrWithTheBeat)
{
    struct Case {
        const char* what;
        int count;
        float sync, speed;
        std::vector<double> times;
        std::vector<bool> beats;
        std::vector<int> switches;  // the frames on which the next panel goes live
    };
    const double every2s[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    const std::vector<double> slow(std::begin(every2s), std::end(every2s));
    const Case cases[] = {
        {"no parameters: time mode, every second", 0, 1.0f, 0.0f, {0, 0.5, 1.0, 1.01, 1.5, 2.0, 2.02},
         {true, false, true, false, true, false, true}, {3, 6}},
        {"defaults: every 1.2 seconds", 2, 0.0f, 0.2f, {0, 1.1, 1.2, 1.21, 2.4, 2.42}, {}, {3, 5}},
        {"speed 0 in time mode: every later frame", 2, 0.0f, 0.0f, {0, 0.1, 0.1, 0.2, 0.3}, {}, {1, 3, 4}},
        {"speed 0 in beat mode: every beat", 2, 1.0f, 0.0f, slow, {false, true, false, false, true, false, true},
         {1, 4, 6}},
        {"beat mode at speed 0.2: every second beat", 2, 1.0f, 0.2f, slow,
         {false, true, false, true, false, true, false, true}, {3, 7}},
        {"beat mode at speed 0.25: 1.875 beats round to every third beat", 2, 1.0f, 0.25f, slow,
         {false, true, false, true, false, true, false, true, false, true, false, true}, {5, 11}},
        {"a beat held over frames counts once", 2, 1.0f, 0.0f, slow, {false, true, true, true, false, true, true},
         {1, 5}},
        {"one parameter: beat mode, period one, from a beat on the first frame", 1, 1.0f, 0.0f, slow,
         {true, false, true, false, true, false, true}, {2, 6}},
    };
    ASSERT_TRUE(Open(0));
    Comic comic;
    GPU::RenderTarget2D* output = harness.AddTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTempoSource tempo(c.beats);
        std::unique_ptr<Processor> processor = Start(comic);
        ASSERT_NE(processor, nullptr);
        const float parameters[2] = {c.sync, c.speed};
        // The frame each panel was last drawn with.
        std::array<int, ComicProcessor::kPanelCount> shown{};
        int live = 0;
        for (int k = 0; k < int(c.times.size()); ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << k);
            GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, FrameColour(k)));
            ASSERT_TRUE(harness.RunFrame(*processor, c.times[std::size_t(k)], output, input, c.count, parameters));
            if (k == 0) {
                shown.fill(0);
            } else {
                shown[std::size_t(live)] = k;
                if (std::find(c.switches.begin(), c.switches.end(), k) != c.switches.end()) {
                    live = (live + 1) % ComicProcessor::kPanelCount;
                    shown[std::size_t(live)] = k;
                }
            }
            const HarnessPicture picture = Read(output);
            for (int i = 0; i < ComicProcessor::kPanelCount; ++i)
                EXPECT_EQ(AtCentre(picture, kPanels[i]), FrameColour(shown[std::size_t(i)])) << "panel " << i;
        }
        processor->StopForward();
    }
}

TEST_F(ComicFixture, AStartedAgainProcessorFillsEveryPanelAgain)
{
    ASSERT_TRUE(Open(0));
    Comic comic;
    std::unique_ptr<Processor> processor = Start(comic);
    ASSERT_NE(processor, nullptr);
    GPU::RenderTarget2D* output = harness.AddTarget();
    const float everyFrame[2] = {0.0f, 0.0f};
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(harness.RunFrame(*processor, 0.1 * k, output,
                                     harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, FrameColour(k))), 2,
                                     everyFrame));
    processor->StopForward();
    ASSERT_TRUE(processor->StartWithRenderer(1.0));
    // The same time as the start: no switch, so panel 0 is live again.
    for (int k = 5; k < 7; ++k) {
        ASSERT_TRUE(harness.RunFrame(*processor, 1.0, output,
                                     harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, FrameColour(k))), 2,
                                     everyFrame));
        const HarnessPicture picture = Read(output);
        for (int i = 0; i < ComicProcessor::kPanelCount; ++i)
            EXPECT_EQ(AtCentre(picture, kPanels[i]), FrameColour(i == 0 ? k : 5)) << "frame " << k << " panel " << i;
    }
    processor->StopForward();
}

} // namespace
