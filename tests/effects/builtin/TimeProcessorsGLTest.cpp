// The effects that move on with time, drawn off screen frame after frame
// with a different solid input on each frame.
#include "tests/effects/HarnessFixture.h"

#include "core/Rand15.h"
#include "effects/builtin/ComicProcessor.h"
#include "effects/builtin/EarthQuakeProcessor.h"
#include "effects/builtin/LarsenSimpleProcessor.h"
#include "effects/builtin/RGBCycleProcessor.h"
#include "effects/builtin/StroboscopeProcessor.h"
#include "effects/builtin/StripsProcessor.h"

#include <vector>

namespace {

// Draws the time-driven effects off screen and reads the pixels back, which tests the state they
// carry from frame to frame as well as their sums. A test opens the harness, starts a processor,
// runs frames at chosen times and compares the target with colours worked out in the test. Cases
// in a table each get a fresh processor, because phase, strips and the previous output live on in
// it. Effects with random motion get a script of numbers before the first frame, and it is emptied
// at the end.
std::uint32_t Grey(int v)
{
    const std::uint32_t c = std::uint32_t(v);
    return 0xFF000000u | c << 16 | c << 8 | c;
}

struct TimeFixture : HarnessFixture {
    // Runs `frames` frames, frame k at time (k + 1) × step on input grey
    // 40 + 10 k, and answers the grey level of the last input.
    int RunGreys(Processor& processor, GPU::RenderTarget2D* output, int frames, double step, int count,
                 const float* parameters)
    {
        int level = 0;
        for (int k = 0; k < frames; ++k) {
            // A grey of its own for each frame shows up a processor that goes on drawing an
            // earlier input. More than 22 frames would pass 255 and spill into the next channel.
            level = 40 + 10 * k;
            GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, Grey(level)));
            EXPECT_TRUE(harness.RunFrame(processor, (k + 1) * step, output, input, count, parameters));
        }
        return level;
    }
};

TEST_F(TimeFixture, StroboscopeFlashesByModePulseAndSpeed)
{
    struct Case {
        const char* what;
        float mode, speed, softness;
        int count;
        double step;
        int frames;
        float f;  // the flash strength of the last frame
    };
    // At speed 0 the phase after frame k is 0.1 (k + 1).
    const Case cases[] = {
        {"black, hard, first frame full", 0.0f, 0.0f, 0.0f, 3, 0.02, 1, 1.0f},
        {"black, hard, third frame dark", 0.0f, 0.0f, 0.0f, 3, 0.02, 3, 0.0f},
        {"black, hard, eighth frame back", 0.0f, 0.0f, 0.0f, 3, 0.02, 8, 1.0f},
        {"black, soft", 0.0f, 0.0f, 1.0f, 3, 0.02, 3, 0.3455f},
        {"white, soft", 0.5f, 0.0f, 1.0f, 3, 0.02, 3, 0.3455f},
        {"negative, soft", 0.8f, 0.0f, 1.0f, 3, 0.02, 3, 0.3455f},
        {"white, two parameters are hard", 0.5f, 0.0f, 1.0f, 2, 0.02, 3, 0.0f},
        {"speed adds 10 x speed x step", 0.0f, 0.5f, 1.0f, 3, 0.02, 2, 0.0955f},
    };
    ASSERT_TRUE(Open(0));
    Stroboscope strobe;
    GPU::RenderTarget2D* output = harness.AddTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Processor> processor = Start(strobe);
        ASSERT_NE(processor, nullptr);
        const float parameters[3] = {c.mode, c.speed, c.softness};
        const float in = float(RunGreys(*processor, output, c.frames, c.step, c.count, parameters)) / 255.0f;
        // The third frame's input is grey 60. With a strength of 0.3455 black gives 60 × 0.3455 =
        // 21, white 60 + 88 = 148, and negative, which blends the input with its inverse, 195 ×
        // 0.3455 + 60 × 0.6545 = 107.
        float expected = in * c.f;
        if (c.mode >= 0.66f)
            expected = (1 - in) * c.f + in * (1 - c.f);
        else if (c.mode >= 0.33f)
            expected = std::min(1.0f, in + c.f);
        EXPECT_LE(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, Grey(int(std::lround(expected * 255)))), true), 2);
        processor->StopForward();
    }
}

TEST_F(TimeFixture, RGBCycleTintsTheInputAndStandsStillAtSpeedZero)
{
    struct Case {
        const char* what;
        float speed, pattern;
        double step;
        int frames;
        float r, g, b;
    };
    // The three-colour cases fit a phase that gains from 5 to just under 6 a second at speed 0.5:
    // 0.3 s is past 1 (green), 0.5 s past 2 (blue), and 0.6 s has reached 3 (red again). Negative
    // steps take the clock back from the start, first to blue and then to green.
    const Case cases[] = {
        {"speed 0 keeps the white of phase 0", 0.0f, 0.0f, 0.1, 4, 1, 1, 1},
        {"speed 0, eight colours stay red", 0.0f, 0.5f, 0.1, 4, 1, 0, 0},
        {"pattern 1 steps to green", 0.5f, 1.0f, 0.3, 1, 0, 1, 0},
        {"then back to red", 0.5f, 1.0f, 0.3, 2, 1, 0, 0},
        {"and on to blue", 0.5f, 1.0f, 0.5, 1, 0, 0, 1},
        {"time going back counts down to blue", 0.5f, 1.0f, -0.15, 1, 0, 0, 1},
        {"and further back to green", 0.5f, 1.0f, -0.15, 2, 0, 1, 0},
    };
    ASSERT_TRUE(Open(0));
    RGBCycle cycle;
    GPU::RenderTarget2D* output = harness.AddTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Processor> processor = Start(cycle);
        ASSERT_NE(processor, nullptr);
        const float parameters[2] = {c.speed, c.pattern};
        const int in = RunGreys(*processor, output, c.frames, c.step, 2, parameters);
        const auto channel = [&](float t) { return std::uint32_t(std::lround(float(in) * t)); };
        const std::uint32_t expected = 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
        EXPECT_LE(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, expected), true), 2);
        processor->StopForward();
    }
}

// Jolts last a third of the interval (0.125 s at Update Speed 0.5); a jolt
// of strength 1 moves the picture by up to a quarter of the target.
TEST_F(TimeFixture, EarthQuakeJoltsAtOnceThenHoldsStillUntilTheNextJolt)
{
    ASSERT_TRUE(Open(0));
    EarthQuake quake;
    std::unique_ptr<Processor> processor = Start(quake);
    ASSERT_NE(processor, nullptr);
    // Right and down, then left and up; size 1.75 both times.
    ScriptRand15({32767, 0, 0, 0, 32767, 0});
    GPU::RenderTarget2D* output = harness.AddTarget();
    const float parameters[2] = {1.0f, 0.5f};
    enum Shown { kRightDown, kLeftUp, kFull };
    struct Frame {
        double time;
        Shown shown;
    };
    // The jolt drawn at 0.0 lasts 0.125 / 3 = 0.042 s, so 0.02 still shows it and 0.06 does not.
    // 0.12 falls just short of the interval and 0.13 just past it, where the script's second three
    // numbers are used.
    const Frame frames[] = {{0.0, kRightDown}, {0.02, kRightDown}, {0.06, kFull}, {0.12, kFull}, {0.13, kLeftUp}};
    int grey = 60;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.time);
        // The input changes while a jolt is held, so a held jolt must still show the present
        // frame.
        grey += 20;
        GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, Grey(grey)));
        ASSERT_TRUE(harness.RunFrame(*processor, f.time, output, input, 2, parameters));
        const HarnessPicture picture = Read(output);
        // Probes: top left, top right, bottom left, bottom right, centre.
        const int probes[5][2] = {{3, 3}, {60, 3}, {3, 45}, {60, 45}, {32, 24}};
        // Moved right and down, the picture has its left edge at clip 0.25 - 0.875 = -0.625, which
        // is pixel 12 of 64, and its top edge at row 9 of 48. The right and bottom edges lie off
        // the target, so only the bottom right and centre probes are lit.
        const bool lit[3][5] = {
            {false, false, false, true, true}, {true, false, false, false, true}, {true, true, true, true, true}};
        for (int p = 0; p < 5; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(picture.At(probes[p][0], probes[p][1]), lit[f.shown][p] ? Grey(grey) : Grey(0));
        }
    }
    ScriptRand15({});
}

TEST_F(TimeFixture, EarthQuakeAtUpdateSpeedOneJoltsOnEveryLaterFrame)
{
    ASSERT_TRUE(Open(0));
    EarthQuake quake;
    std::unique_ptr<Processor> processor = Start(quake);
    ASSERT_NE(processor, nullptr);
    // Two jolts are scripted for three frames: if the second frame at 0.0 drew again, it would
    // already show the one to the left and up.
    ScriptRand15({32767, 0, 0, 0, 32767, 0});
    GPU::RenderTarget2D* output = harness.AddTarget();
    const float parameters[2] = {1.0f, 1.0f};
    GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, Grey(200)));
    // The same time twice keeps the jolt; a later one draws the next.
    const struct {
        double time;
        bool rightDown;
    } frames[] = {{0.0, true}, {0.0, true}, {0.001, false}};
    for (const auto& f : frames) {
        ASSERT_TRUE(harness.RunFrame(*processor, f.time, output, input, 2, parameters));
        const HarnessPicture picture = Read(output);
        EXPECT_EQ(picture.At(60, 45), f.rightDown ? Grey(200) : Grey(0)) << f.time;
        EXPECT_EQ(picture.At(3, 3), f.rightDown ? Grey(0) : Grey(200)) << f.time;
    }
    ScriptRand15({});
}

// Strip i starts round x = 0.125 + 0.25 i (clip -0.75 + 0.5 i) with half
// width 0.05, and drifts slowly towards a target a little to its right; the
// first strip may be put on its target, so that it starts a run at once.
std::vector<int> StripScript(bool firstOnTarget)
{
    std::vector<int> script;
    for (int i = 0; i < 4; ++i) {
        // Over 32767, 4096 is 0.125 and 8192 is 0.25. Adding 1000 puts the target 0.03 to the
        // right, and the third number gives a half width of 0.4 × 0.125 = 0.05.
        const int position = 4096 + 8192 * i;
        script.insert(script.end(), {position, position + (i == 0 && firstOnTarget ? 0 : 1000), 4096, 0});
    }
    // The first strip's new run: leftwards from 1.4, off the target.
    script.insert(script.end(), {0, 0});
    return script;
}

TEST_F(TimeFixture, StripsShowTheInputByModeAndStandStillAtSpeedZero)
{
    struct Case {
        const char* what;
        float mode;
        // The expected colour at a strip from the input there, and between strips.
        std::uint32_t (*strip)(std::uint32_t, int);
        std::uint32_t (*between)(std::uint32_t);
    };
    // These lambdas must capture nothing, or they would not convert to the plain function pointers
    // in Case. Flipping only the lower 24 bits keeps alpha opaque: grey 70 becomes 185.
    const auto negative = [](std::uint32_t in, int) { return 0xFF000000u | (~in & 0xFFFFFFu); };
    const auto black = [](std::uint32_t) { return Grey(0); };
    const auto same = [](std::uint32_t in) { return in; };
    const Case cases[] = {
        {"the input over black", 0.0f, [](std::uint32_t in, int) { return in; }, black},
        {"negative strips", 0.3f, negative, same},
        {"black strips", 0.6f, [](std::uint32_t, int) { return Grey(0); }, same},
    };
    ASSERT_TRUE(Open(0));
    Strips strips;
    GPU::RenderTarget2D* output = harness.AddTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script goes in before the processor starts, so that its first sixteen numbers lay
        // out the four strips.
        ScriptRand15(StripScript(false));
        std::unique_ptr<Processor> processor = Start(strips);
        ASSERT_NE(processor, nullptr);
        const float parameters[2] = {0.0f, c.mode};
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            const std::uint32_t in = Grey(70 + 50 * frame);
            GPU::BitmapTexture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, in));
            ASSERT_TRUE(harness.RunFrame(*processor, 0.1 * (frame + 1), output, input, 2, parameters));
            const HarnessPicture picture = Read(output);
            for (int i = 0; i < 4; ++i) {
                // A half width of 0.05 in clip space is 1.6 pixels, so the first strip covers
                // about 6.4 to 9.6. Pixel 8 lies in it and pixel 14 well outside.
                EXPECT_EQ(picture.At(8 + 16 * i, 24), c.strip(in, i)) << "strip " << i;
                EXPECT_EQ(picture.At(14 + 16 * i, 24), c.between(in)) << "after strip " << i;
            }
        }
        processor->StopForward();
    }
    ScriptRand15({});
}

TEST_F(TimeFixture, StripsStartANewRunFromTheirTargetAndEnlargeInTheLastMode)
{
    ASSERT_TRUE(Open(0));
    Strips strips;
    GPU::RenderTarget2D* output = harness.AddTarget();
    // A ramp, unlike a solid colour, shows which part of the input a strip took.
    const HarnessPicture ramp = HarnessPictures::Ramp(kWidth, kHeight);
    GPU::BitmapTexture2D* input = harness.AddTexture(ramp);

    ScriptRand15(StripScript(true));
    std::unique_ptr<Processor> jumping = Start(strips);
    ASSERT_NE(jumping, nullptr);
    const float onBlack[2] = {0.0f, 0.0f};
    ASSERT_TRUE(harness.RunFrame(*jumping, 0.1, output, input, 2, onBlack));
    HarnessPicture picture = Read(output);
    // A strip that is on its target starts a new run even at speed 0, since that takes no
    // movement. Its new position of 1.4 is past the right edge, so the black background shows
    // where it was.
    EXPECT_EQ(picture.At(8, 24), Grey(0)) << "the first strip left for 1.4";
    EXPECT_EQ(picture.At(24, 24), ramp.At(24, 24)) << "the second strip stays";
    jumping->StopForward();

    // Strip i shows the input enlarged by 1 / 0.8^i about the centre, over
    // the input.
    ScriptRand15(StripScript(false));
    std::unique_ptr<Processor> zooming = Start(strips);
    ASSERT_NE(zooming, nullptr);
    const float enlarging[2] = {0.0f, 1.0f};
    ASSERT_TRUE(harness.RunFrame(*zooming, 0.1, output, input, 2, enlarging));
    picture = Read(output);
    float zoom = 1.0f;
    for (int i = 0; i < 4; ++i, zoom *= 0.8f) {
        SCOPED_TRACE(i);
        for (int row : {4, 24, 44}) {
            const int x = 8 + 16 * i;
            // Takes the pixel's centre to clip space, pulls it towards the middle by zoom and goes
            // back to 0 to 1. For the last strip x = 56 gives 0.7656 × 0.512 = 0.392, so u is
            // 0.696 and the ramp's column 44 is expected.
            const float u = (zoom * (2.0f * (float(x) + 0.5f) / kWidth - 1.0f) + 1.0f) / 2.0f;
            const float v = (zoom * (2.0f * (float(row) + 0.5f) / kHeight - 1.0f) + 1.0f) / 2.0f;
            const int sx = std::clamp(int(std::lround(u * kWidth - 0.5f)), 0, kWidth - 1);
            const int sy = std::clamp(int(std::lround(v * kHeight - 0.5f)), 0, kHeight - 1);
            // The position looked up may fall between pixels while sx and sy are whole, hence the
            // wide limit of 8.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(picture.Channel(x, row, ch), ramp.Channel(sx, sy, ch), 8) << "row " << row << " channel " << ch;
        }
        EXPECT_EQ(picture.At(14 + 16 * i, 24), ramp.At(14 + 16 * i, 24)) << "the input behind the strips";
    }
    ScriptRand15({});
}

TEST_F(TimeFixture, LarsenFeedsBackEightyPercentOfThePreviousOutput)
{
    ASSERT_TRUE(Open(0));
    LarsenSimple larsen;
    GPU::RenderTarget2D* output = harness.AddTarget();
    const int greys[3] = {200, 40, 120};
    struct Case {
        const char* what;
        float size;
        bool feedback;
    };
    // Size 1 shrinks the overlay to no area, so nothing is fed back. The rotation of 0.5 below
    // leaves it unturned.
    for (const Case& c : {Case{"size 1 shows the input", 1.0f, false}, Case{"size 0 covers the target", 0.0f, true}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Processor> processor = Start(larsen);
        ASSERT_NE(processor, nullptr);
        const float parameters[2] = {c.size, 0.5f};
        float previous = 0;
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            GPU::BitmapTexture2D* input =
                harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, Grey(greys[frame])));
            ASSERT_TRUE(harness.RunFrame(*processor, 0.1 * frame, output, input, 2, parameters));
            // The first frame has no previous output and shows the input as it is. With feedback
            // the greys then go from 200 to 0.2 × 40 + 0.8 × 200 = 168 and to 24 + 134.4 = 158.4.
            // The limit of 2 takes up the rounding that the target has and previous does not.
            const float expected =
                frame == 0 || !c.feedback ? float(greys[frame]) : 0.2f * float(greys[frame]) + 0.8f * previous;
            EXPECT_LE(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, Grey(int(std::lround(expected)))),
                               false),
                      2);
            previous = expected;
        }
        processor->StopForward();
    }
}

TEST_F(TimeFixture, AMissingInputDrawsNothing)
{
    ASSERT_TRUE(Open(0));
    Stroboscope strobe;
    RGBCycle cycle;
    EarthQuake quake;
    Strips strips;
    LarsenSimple larsen;
    Comic comic;
    const float parameters[3] = {0.5f, 0.5f, 0.5f};
    // All six effects are held to the same refusal: the frame fails, the scene is not left open,
    // and the target keeps the colour it was filled with.
    for (Effect* effect : std::initializer_list<Effect*>{&strobe, &cycle, &quake, &strips, &larsen, &comic}) {
        std::unique_ptr<Processor> processor = Start(*effect);
        ASSERT_NE(processor, nullptr);
        GPU::RenderTarget2D* output = harness.AddTarget(kUntouched);
        EXPECT_FALSE(harness.RunFrame(*processor, 0.1, output, nullptr, 3, parameters));
        EXPECT_FALSE(Renderer()->IsInsideScene());
        EXPECT_EQ(Distance(Read(output), HarnessPictures::Solid(kWidth, kHeight, kUntouched), true), 0);
    }
}

} // namespace
