// The whole engine off screen at 64 by 48: solid stills on the decks and as
// the background, read back on frames 0 and 3 and compared with what the
// blenders, the transitions and the effects must give.
#include "core/system/SysTime.h"
#include "engine/offscreen/HeadlessEngine.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0x000000;

// Every pixel of the picture within `tolerance` of the colour, in each channel.
::testing::AssertionResult Solid(const HeadlessPicture& picture, std::uint32_t rgb, int tolerance = 0)
{
    if (picture.width != 64 || picture.height != 48)
        return ::testing::AssertionFailure() << "picture of " << picture.width << " by " << picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int shift : {16, 8, 0}) {
                const int got = int(picture.RgbAt(x, y) >> shift & 0xFF), want = int(rgb >> shift & 0xFF);
                if (std::abs(got - want) > tolerance) {
                    char text[64];
                    std::snprintf(text, sizeof text, "pixel %d,%d is %06x, not %06x", x, y, picture.RgbAt(x, y), rgb);
                    return ::testing::AssertionFailure() << text;
                }
            }
    return ::testing::AssertionSuccess();
}

struct MixGLTest : ::testing::Test {
    void SetUp() override
    {
        red = StillOf(dir.Path(), "red", kRed);
        green = StillOf(dir.Path(), "green", kGreen);
        blue = StillOf(dir.Path(), "blue", kBlue);
        ASSERT_FALSE(red.empty() || green.empty() || blue.empty());
        preferences["BACKGROUND"] = red;
    }

    // Renders frames of the project with the preferences above.
    std::vector<HeadlessFrame> Render(const MixProject& project, HeadlessOptions options, int count = 4)
    {
        const std::string projectFile = dir.File("mix.xml"), prefsFile = dir.File("prefs.xml");
        EXPECT_TRUE(project.Write(projectFile));
        EXPECT_TRUE(WriteMixPreferences(prefsFile, preferences));
        options.project = Wide(projectFile);
        options.preferences = Wide(prefsFile);
        options.size = IntSize(64, 48);
        options.frames = count;
        std::vector<HeadlessFrame> frames;
        std::string error;
        EXPECT_EQ(HeadlessEngine::Render(options, frames, error), HeadlessResult::Ok) << error;
        EXPECT_EQ(frames.size(), std::size_t(count));
        return frames;
    }

    // Frames 0 and 3 of the run are both the colour.
    void ExpectMix(const MixProject& project, const HeadlessOptions& options, std::uint32_t rgb, int tolerance = 0)
    {
        const std::vector<HeadlessFrame> frames = Render(project, options);
        if (frames.size() != 4)
            return;
        EXPECT_TRUE(Solid(frames[0].main, rgb, tolerance)) << "frame 0";
        EXPECT_TRUE(Solid(frames[3].main, rgb, tolerance)) << "frame 3";
    }

    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    static std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

    static HeadlessOptions Decks(bool a, bool b, std::vector<HeadlessOptions::Setting> settings = {})
    {
        HeadlessOptions options;
        if (a)
            options.decks[0] = {0, 0};
        if (b)
            options.decks[1] = {0, 1};
        options.settings = std::move(settings);
        return options;
    }

    TempDir dir;
    std::string red, green, blue;
    std::map<std::string, std::string> preferences;
};

} // namespace

TEST_F(MixGLTest, FramesReachTheSinkWhileLaterOnesAreStillToBeRendered)
{
    // The graph clock at each frame's arrival tells how far the render
    // thread has gone: a few frames ahead at most, not the whole run.
    MixProject project;
    project.Cell(0, 0).path = green;
    const std::string projectFile = dir.File("mix.xml");
    ASSERT_TRUE(project.Write(projectFile));
    HeadlessOptions options = Decks(true, false, {{L"MXAB", 0}});
    options.project = Wide(projectFile);
    options.size = IntSize(64, 48);
    options.frames = 30;
    std::vector<std::uint32_t> clockAtArrival;
    std::string error;
    ASSERT_EQ(HeadlessEngine::Render(
                  options,
                  [&](std::size_t index, HeadlessFrame& frame, std::string&) {
                      EXPECT_EQ(index, clockAtArrival.size());
                      EXPECT_TRUE(Solid(frame.main, kGreen)) << "frame " << index;
                      clockAtArrival.push_back(SysTime::Get()->GetMilliseconds());
                      return true;
                  },
                  error),
              HeadlessResult::Ok)
        << error;
    ASSERT_EQ(clockAtArrival.size(), 30u);
    EXPECT_GE(clockAtArrival.back() - clockAtArrival.front(), 20u * 1000 / 30);

    // A sink that fails ends the run with its reason.
    EXPECT_EQ(HeadlessEngine::Render(
                  options,
                  [](std::size_t index, HeadlessFrame&, std::string& why) {
                      why = "cannot keep frame " + std::to_string(index);
                      return index < 2;
                  },
                  error),
              HeadlessResult::Failure);
    EXPECT_EQ(error, "cannot keep frame 2");
}

TEST_F(MixGLTest, BackgroundShowsWithoutDecksAndUnderInstantBlack)
{
    MixProject project;
    project.Cell(0, 0).path = green;
    project.Cell(0, 1).path = blue;
    ExpectMix(project, Decks(false, false), kRed);
    ExpectMix(project, Decks(true, true, {{L"MXAB", 0.5f}, {L"INSTA_BLACK", 1}}), kRed);
}

TEST_F(MixGLTest, DeckAAloneCoversTheBackgroundAndFadesToBlack)
{
    MixProject project;
    project.Cell(0, 0).path = green;
    ExpectMix(project, Decks(true, false, {{L"MXAB", 0}}), kGreen);
    ExpectMix(project, Decks(true, false, {{L"MXAB", 1}}), kBlack);
}

TEST_F(MixGLTest, AStillHalfWayToAnEmptyDeckDrawsOnePassAFrame)
{
    // As the program draws it: the cross-fade of the still with the empty
    // deck's black is the frame's one pass, at the output size, with no
    // clear and no copy, fused or not, whatever the transition.
    MixProject project;
    project.Cell(0, 0).path = green;
    for (const wchar_t* transition : {L"", L"Linear Transparency"})
        for (const bool fusion : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "transition '" << Narrow(transition) << "', fusion " << fusion);
            HeadlessOptions options = Decks(true, false, {{L"MXAB", 0.5f}});
            options.transition = transition;
            options.fusion = fusion;
            const std::vector<HeadlessFrame> frames = Render(project, options);
            for (std::size_t k = 1; k < frames.size(); ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(frames[k].work.fullTargetDraws, 1u);
                EXPECT_EQ(frames[k].work.clears, 0u);
                EXPECT_EQ(frames[k].work.copies, 0u);
                EXPECT_EQ(frames[k].work.readBacks, 1u);
            }
        }
}

TEST_F(MixGLTest, LinearTransparencyCrossFadesTheDecks)
{
    MixProject project;
    project.Cell(0, 0).path = green;
    project.Cell(0, 1).path = blue;
    struct Case {
        float position;
        std::uint32_t rgb;
        int tolerance;
    };
    for (const Case c : {Case{0, kGreen, 0}, Case{0.5f, 0x008080, 1}, Case{1, kBlue, 0}}) {
        SCOPED_TRACE(c.position);
        HeadlessOptions options = Decks(true, true, {{L"MXAB", c.position}});
        options.transition = L"Linear Transparency";
        ExpectMix(project, options, c.rgb, c.tolerance);
    }
}

TEST_F(MixGLTest, BlendModesOfDeckBCombineWithDeckA)
{
    // A = (96, 64, 32) and B = (64, 192, 96): every mode gives another colour.
    const std::string a = StillOf(dir.Path(), "a", 0x604020), b = StillOf(dir.Path(), "b", 0x40C060);
    struct Case {
        const char* mode;
        int blendingMode;
        std::uint32_t rgb;
        int tolerance;
    };
    const Case cases[] = {
        {"addition", 1, 0xA0FF80, 0},     // A + B, clamped
        {"subtraction", 2, 0x200000, 0},  // A - B, clamped
        {"multiply", 3, 0x18300C, 1},     // A * B
        {"maximum", 4, 0x60C060, 0},
        {"minimum", 5, 0x404020, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MixProject project;
        project.Cell(0, 0).path = a;
        project.Cell(0, 1).path = b;
        project.Cell(0, 1).blendingMode = c.blendingMode;
        HeadlessOptions options = Decks(true, true, {{L"MXAB", 1}});
        options.transition = L"Linear Transparency";
        ExpectMix(project, options, c.rgb, c.tolerance);
    }
}

TEST_F(MixGLTest, KeyingOnDeckALetsTheBackgroundThroughInsideTheKeyRange)
{
    preferences["MASKONA"] = "1";
    // Grey of luminance 0.5 for the luminance key, green (hue 1/3) for the
    // colour key.
    const std::string grey = StillOf(dir.Path(), "grey", 0x808080);
    struct Case {
        const char* what;
        std::string still;
        int maskingMode;
        float centre;
        int level;  // below 0: the detected one
        std::uint32_t rgb;
    };
    const Case cases[] = {
        {"luminance inside", grey, 1, 0.5f, -1, kRed},
        {"luminance outside", grey, 1, 0.1f, -1, 0x808080},
        {"chrominance inside", green, 2, 1.0f / 3, -1, kRed},
        {"chrominance outside", green, 2, 0.8f, -1, kGreen},
        {"no keying at level 1", grey, 1, 0.5f, 1, 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixProject project;
        MixProject::CellFile& cell = project.Cell(0, 0);
        cell.path = c.still;
        cell.maskingMode = c.maskingMode;
        cell.maskCenter = c.centre;
        cell.maskWidth = 0.2f;
        cell.maskSmooth = 0;
        HeadlessOptions options = Decks(true, false, {{L"MXAB", 0}});
        options.level = c.level;
        ExpectMix(project, options, c.rgb);
    }
}

TEST_F(MixGLTest, MasterEffectIsMixedInByTheMasterMix)
{
    MixProject project;
    project.Cell(0, 0).path = green;
    struct Case {
        float mix;
        std::uint32_t rgb;
        int tolerance;
    };
    for (const Case c : {Case{0, kGreen, 0}, Case{0.5f, 0x808080, 1}, Case{1, 0xFF00FF, 0}}) {
        SCOPED_TRACE(c.mix);
        HeadlessOptions options = Decks(true, false, {{L"MXAB", 0}, {L"MASTER_FX", 1}, {L"FXMM", c.mix}});
        options.masterEffect = L"Invert";
        ExpectMix(project, options, c.rgb, c.tolerance);
    }
    // Switched off, the master effect shows nothing even at full mix.
    HeadlessOptions off = Decks(true, false, {{L"MXAB", 0}, {L"MASTER_FX", 0}, {L"FXMM", 1}});
    off.masterEffect = L"Invert";
    ExpectMix(project, off, kGreen);
}

TEST_F(MixGLTest, DisabledBrightnessPassesTheFinalEffectBy)
{
    MixProject project;
    project.Cell(0, 0).path = green;
    // Brightness 0 darkens the picture, unless the final effect is switched off.
    const std::vector<HeadlessFrame> dark = Render(project, Decks(true, false, {{L"MXAB", 0}, {L"FXF1", 0}}));
    ASSERT_EQ(dark.size(), 4u);
    EXPECT_FALSE(Solid(dark[0].main, kGreen, 8));
    preferences["DISABLEBRIGHTNESS"] = "1";
    ExpectMix(project, Decks(true, false, {{L"MXAB", 0}, {L"FXF1", 0}}), kGreen);
}

TEST_F(MixGLTest, MovieOnDeckAPlaysInRealTime)
{
    const std::string movie = MjpegMovie(64, 48, 25, 4);
    ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
    MixProject project;
    project.Cell(0, 0).path = movie;
    HeadlessOptions options = Decks(true, false, {{L"MXAB", 0}});
    options.realTime = true;
    options.fps = 10;
    const std::vector<HeadlessFrame> frames = Render(project, options, 12);
    ASSERT_EQ(frames.size(), 12u);
    const HeadlessFrame& early = frames[3];
    const HeadlessFrame& late = frames[11];
    EXPECT_FALSE(Solid(early.main, kBlack, 8)) << "the movie does not show";
    EXPECT_FALSE(Solid(early.main, kRed, 8)) << "the background shows instead of the movie";
    EXPECT_NE(early.main.pixels, late.main.pixels) << "the movie does not move";
    EXPECT_GT(late.deckPositions[0], early.deckPositions[0]);
    EXPECT_GT(late.deckPositions[0], 0.0f);
}

TEST_F(MixGLTest, UnderTheSteppedClockEveryBackEndShowsTheFrameOfTheGraphTime)
{
    // Grey ramps of 3 s at 10 frames a second, rendered at 10 frames a
    // second as fast as the card goes, whichever back end plays the file.
    const std::string ramp = TestMedia::LumaRamp(64, 48, 10);
    const struct {
        const char* name;
        std::vector<std::string> codec;
    } movies[] = {
        {"mix-ramp-h264.avi", {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "4", "-g", "5"}},  // GStreamer
        {"mix-ramp-mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2"}},                                       // FFmpeg
        {"mix-ramp-png.mov", {"-c:v", "png"}},                                                        // QuickTime
    };
    for (const auto& m : movies) {
        SCOPED_TRACE(m.name);
        std::vector<std::string> arguments{"-f", "lavfi", "-i", ramp, "-frames:v", "30"};
        arguments.insert(arguments.end(), m.codec.begin(), m.codec.end());
        const std::string movie = TestMedia::Make(m.name, arguments);
        ASSERT_FALSE(movie.empty());
        MixProject project;
        project.Cell(0, 0).path = movie;
        HeadlessOptions options = Decks(true, false, {{L"MXAB", 0}});
        options.fps = 10;
        const std::vector<HeadlessFrame> frames = Render(project, options, 20);
        ASSERT_EQ(frames.size(), 20u);
        // Once the deck has started, each graph frame shows the next movie
        // frame: the grey rises by one step of the ramp (about 4.4 to 4.7),
        // however long the card or the players' workers took.
        for (int k = 6; k < 20; ++k) {
            const int rise = int(frames[std::size_t(k)].main.RgbAt(32, 24) & 0xFF) -
                             int(frames[std::size_t(k) - 1].main.RgbAt(32, 24) & 0xFF);
            EXPECT_GE(rise, 3) << "graph frame " << k;
            EXPECT_LE(rise, 6) << "graph frame " << k;
        }
    }
}

TEST_F(MixGLTest, ARunLongerThanTheHungLimitCompletesWhileEveryFrameComesInTime)
{
    // Frames at 4 a second in real time for two seconds past the limit;
    // none but the first, which waits for the engine's start, takes more
    // than a quarter second. Under a sanitizer that start (loading the
    // software rasteriser and compiling its shaders) takes half a minute on
    // a loaded machine, so the limit, and with it the run, is longer there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int kLimitSeconds = 60;
#else
    constexpr int kLimitSeconds = 4;
#endif
    HeadlessOptions options = Decks(true, false, {{L"MXAB", 0}});
    options.realTime = true;
    options.fps = 4;
    options.frameLimitSeconds = kLimitSeconds;
    options.keepPictures = false;
    Render(MixProject(), options, (kLimitSeconds + 2) * 4);
}
