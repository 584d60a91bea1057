// Mixes drawn with runs of pointwise stages in one pass against the same
// mixes with every stage in a pass of its own (--no-fusion), at 64 by 48:
// every pixel of every frame within one step, and the passes a frame
// draws. The decks show pictures that hold all 256 values of each channel
// on a one-pixel checker (which shows any shift of where a stage reads)
// and, on deck B, an alpha ramp (the normal blend reads it).
#include "engine/offscreen/HeadlessEngine.h"
#include "gpu/display/PointwisePasses.h"
#include "tests/support/MixProjectFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

// Channel values running through 0..255 in different orders, inverted on
// every other pixel.
std::string WriteFixture(const std::string& file, int seed, bool alphaRamp)
{
    EnsureImageHandlers();
    wxImage image(kWidth, kHeight, false);
    if (alphaRamp)
        image.InitAlpha();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            const bool odd = ((x + y) & 1) != 0;
            const auto value = [&](int step) {
                const int v = (i * step + seed) & 255;
                return static_cast<unsigned char>(odd ? 255 - v : v);
            };
            image.SetRGB(x, y, value(1), value(7), value(13));
            if (alphaRamp)
                image.SetAlpha(x, y, static_cast<unsigned char>((x * 4 + y) & 255));
        }
    return image.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG) ? file : std::string();
}

// The largest difference of any channel of two pictures; 256 when their
// sizes differ.
int WorstDifference(const HeadlessPicture& a, const HeadlessPicture& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {16, 8, 0})
            worst = std::max(worst, std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF)));
    return worst;
}

struct PointwiseMixGLTest : ::testing::Test {
    void SetUp() override
    {
        a = WriteFixture(dir.File("a.png"), 0, false);
        b = WriteFixture(dir.File("b.png"), 91, true);
        ASSERT_FALSE(a.empty() || b.empty());
        GPU::PointwisePasses::SetTestControls(true, false);
    }
    void TearDown() override { GPU::PointwisePasses::SetTestControls(false, false); }

    std::vector<HeadlessFrame> Render(const MixProject& project, HeadlessOptions options, bool fusion, int count = 5)
    {
        const std::string projectFile = dir.File("mix.xml"), prefsFile = dir.File("prefs.xml");
        EXPECT_TRUE(project.Write(projectFile));
        EXPECT_TRUE(WriteMixPreferences(prefsFile, preferences));
        options.project = dir.WideFile("mix.xml");
        options.preferences = dir.WideFile("prefs.xml");
        options.size = IntSize(kWidth, kHeight);
        options.frames = count;
        options.fusion = fusion;
        if (options.transition.empty())
            options.transition = L"Linear Transparency";
        std::vector<HeadlessFrame> frames;
        std::string error;
        EXPECT_EQ(HeadlessEngine::Render(options, frames, error), HeadlessResult::Ok) << error;
        EXPECT_EQ(frames.size(), std::size_t(count));
        return frames;
    }

    // The worst difference over every frame (and preview) of the two routes.
    int CompareRoutes(const MixProject& project, const HeadlessOptions& options,
                      std::vector<HeadlessFrame>* fusedFrames = nullptr, std::vector<HeadlessFrame>* plainFrames = nullptr)
    {
        const std::vector<HeadlessFrame> fused = Render(project, options, true);
        const std::vector<HeadlessFrame> plain = Render(project, options, false);
        if (fused.size() != plain.size() || fused.empty())
            return 256;
        int worst = 0;
        for (std::size_t k = 0; k < fused.size(); ++k) {
            worst = std::max(worst, WorstDifference(fused[k].main, plain[k].main));
            if (options.previews)
                for (int deck = 0; deck < 2; ++deck)
                    worst = std::max(worst, WorstDifference(fused[k].decks[deck], plain[k].decks[deck]));
        }
        if (fusedFrames)
            *fusedFrames = fused;
        if (plainFrames)
            *plainFrames = plain;
        return worst;
    }

    // Deck A with its effect, deck B with its effect and blend mode.
    MixProject Decks(const std::string& effectA, const std::string& effectB, int blendingMode = 0,
                     float blur = 0.5f, float burn = 0.5f)
    {
        MixProject project;
        project.Cell(0, 0).path = a;
        project.Cell(0, 0).effect = effectA;
        project.Cell(0, 1).path = b;
        project.Cell(0, 1).effect = effectB;
        project.Cell(0, 1).blendingMode = blendingMode;
        project.Cell(0, 1).fxParam1 = blur;
        project.Cell(0, 1).fxParam2 = burn;
        return project;
    }
    static HeadlessOptions Options(float position, float brightness = 0.6f, float contrast = 0.2f, int level = -1)
    {
        HeadlessOptions options;
        options.decks[0] = {0, 0};
        options.decks[1] = {0, 1};
        options.level = level;
        options.settings = {{L"MXAB", position}, {L"FXF1", brightness}, {L"FXF2", contrast}};
        return options;
    }
    // Full-target draws per frame after the first, which waits for the
    // stages' shaders.
    static std::vector<std::uint64_t> Draws(const std::vector<HeadlessFrame>& frames)
    {
        std::vector<std::uint64_t> draws;
        for (std::size_t k = 1; k < frames.size(); ++k)
            draws.push_back(frames[k].work.fullTargetDraws);
        return draws;
    }

    TempDir dir;
    std::string a, b;
    std::map<std::string, std::string> preferences;
};

} // namespace

TEST_F(PointwiseMixGLTest, EveryBlendModeAndPositionGivesTheStageByStagePixels)
{
    // A cell's blending modes by the number the project file stores.
    const struct {
        const char* mode;
        int blendingMode;
    } modes[] = {{"normal", 0}, {"addition", 1}, {"subtraction", 2}, {"multiply", 3}, {"maximum", 4}, {"minimum", 5}};
    for (const auto& m : modes)
        for (const float position : {0.25f, 0.5f, 1.0f}) {
            SCOPED_TRACE(std::string(m.mode) + " at " + std::to_string(position));
            EXPECT_LE(CompareRoutes(Decks("Invert", "Contrast", m.blendingMode), Options(position)), 1);
        }
}

TEST_F(PointwiseMixGLTest, ChainsOfEffectsGiveTheStageByStagePixelsAtLevelsTwoAndFour)
{
    const struct {
        const char* what;
        std::string effectA, effectB;
        float blur, burn;
        float brightness, contrast;
    } chains[] = {
        {"motion blur without burn", "Invert", "Motion Blur", 0.5f, 0.0f, 0.6f, 0.2f},
        {"motion blur burnt in", "Invert", "Motion Blur", 1.0f, 1.0f, 0.6f, 0.2f},
        {"contrast on both decks, darker", "Contrast", "Contrast", 0.2f, 0.9f, 0.3f, 0.7f},
        {"no deck effects, final contrast at its defaults", "", "", 0.5f, 0.5f, 0.5f, 0.0f},
        {"inverted twice", "Invert", "Invert", 0.5f, 0.5f, 0.9f, 1.0f},
    };
    for (const int level : {2, 4})
        for (const auto& c : chains) {
            SCOPED_TRACE(std::string(c.what) + " at level " + std::to_string(level));
            EXPECT_LE(CompareRoutes(Decks(c.effectA, c.effectB, 0, c.blur, c.burn),
                                    Options(0.5f, c.brightness, c.contrast, level)),
                      1);
        }
}

TEST_F(PointwiseMixGLTest, PreviewsOfPendingDecksShowWhatTheirPassesWouldHave)
{
    HeadlessOptions options = Options(0.5f);
    options.previews = true;
    std::vector<HeadlessFrame> fused, plain;
    EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), options, &fused, &plain), 1);
    // Each shown preview draws its deck's stage once more; the blur's
    // accumulator comes out of the first pass that draws its stage.
    EXPECT_EQ(Draws(fused), std::vector<std::uint64_t>(fused.size() - 1, 3));
    EXPECT_EQ(Draws(plain), std::vector<std::uint64_t>(plain.size() - 1, 5));
}

TEST_F(PointwiseMixGLTest, TheBenchmarkSceneDrawsOnePassAFrameInsteadOfFive)
{
    // Deck A's negative, deck B's blur blended and shown, the cross-fade and
    // the final contrast in one pass, which writes the blur's new
    // accumulator as its second output.
    std::vector<HeadlessFrame> fused, plain;
    EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), Options(0.5f), &fused, &plain), 1);
    EXPECT_EQ(Draws(fused), std::vector<std::uint64_t>(fused.size() - 1, 1));
    EXPECT_EQ(Draws(plain), std::vector<std::uint64_t>(plain.size() - 1, 5));
}

TEST_F(PointwiseMixGLTest, AGeometryEffectKeepsItsOwnPassAndLevelOneDrawsAsBefore)
{
    std::vector<HeadlessFrame> fused, plain;
    EXPECT_LE(CompareRoutes(Decks("Kaleido", "Invert"), Options(0.5f), &fused, &plain), 1);
    // Kaleido draws as always; deck B, the cross-fade and the contrast
    // become one pass.
    ASSERT_FALSE(fused.empty());
    EXPECT_EQ(plain.back().work.fullTargetDraws - fused.back().work.fullTargetDraws, 2u);

    // Below level 2 nothing is deferred: the fixed-function passes stay.
    EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), Options(0.5f, 0.6f, 0.2f, 1), &fused, &plain), 0);
    EXPECT_EQ(Draws(fused), Draws(plain));
}

TEST_F(PointwiseMixGLTest, ShadersThatFailDrawStageByStageWithTheSamePixels)
{
    GPU::PointwisePasses::SetTestControls(true, true);
    std::vector<HeadlessFrame> fused, plain;
    EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), Options(0.5f), &fused, &plain), 1);
    // Every stage in a pass of its own, the blur's writing its accumulator too.
    std::vector<std::uint64_t> expected = Draws(plain);
    for (std::uint64_t& draws : expected)
        --draws;
    EXPECT_EQ(Draws(fused), expected);
}

TEST_F(PointwiseMixGLTest, InstantBlackAndTheFaderEndsGiveTheStageByStagePixels)
{
    preferences["BACKGROUND"] = a;
    struct Case {
        const char* what;
        std::vector<HeadlessOptions::Setting> settings;
    };
    const Case cases[] = {
        {"instant black", {{L"INSTA_BLACK", 1}}},
        {"fader at deck A", {{L"MXAB", 0}}},
        {"fader at deck B", {{L"MXAB", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessOptions options = Options(0.5f);
        options.settings.insert(options.settings.end(), c.settings.begin(), c.settings.end());
        EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), options), 1);
    }
    // Deck A keyed over the background is drawn at once, the rest deferred.
    preferences["MASKONA"] = "1";
    MixProject keyed = Decks("Invert", "Contrast");
    keyed.Cell(0, 0).maskingMode = 1;
    EXPECT_LE(CompareRoutes(keyed, Options(0.5f)), 1);
}

TEST_F(PointwiseMixGLTest, AMovieSceneWithTwirlFeedbackAndItsPreviewsDrawsFourPassesAndNoCopy)
{
    const std::string movieA = MjpegMovie(kWidth, kHeight, 25, 2, "testsrc2");
    const std::string movieB = MjpegMovie(kWidth, kHeight, 25, 2, "testsrc");
    ASSERT_FALSE(movieA.empty() || movieB.empty()) << "ffmpeg could not make the movies";
    MixProject project;
    project.Cell(0, 0).path = movieA;
    project.Cell(0, 0).effect = "Twirl Feedback";
    project.Cell(0, 0).fxParam1 = 0.7f;
    project.Cell(0, 0).fxParam2 = 0.8f;
    project.Cell(0, 1).path = movieB;
    HeadlessOptions options = Options(0.5f);
    options.previews = true;
    std::vector<HeadlessFrame> fused, plain;
    EXPECT_LE(CompareRoutes(project, options, &fused, &plain), 1);
    // The feedback's three draws hand its target on to the mix and to deck
    // A's preview; the cross-fade and the contrast are one pass; deck B's
    // preview reads the movie's own texture.
    for (std::size_t k = 1; k < fused.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(fused[k].work.fullTargetDraws, 4u);
        EXPECT_EQ(fused[k].work.copies, 0u);
        EXPECT_EQ(fused[k].work.readBacks, 3u);
    }
}

TEST_F(PointwiseMixGLTest, AMasterEffectAndItsMixAreDrawnInThePassThatShowsThem)
{
    // Over the benchmark scene: a pointwise master effect adds no pass at
    // any mix; a geometry one draws its input and its own picture, and its
    // mix goes into the last pass, with no copy of the input.
    const struct {
        const char* what;
        const wchar_t* effect;
        float mix;
        std::uint64_t draws;
    } cases[] = {
        {"invert at full mix", L"Invert", 1.0f, 1},
        {"invert half mixed", L"Invert", 0.5f, 1},
        {"invert a quarter mixed", L"Invert", 0.25f, 1},
        {"contrast half mixed", L"Contrast", 0.5f, 1},
        {"mirror at full mix", L"Mirror", 1.0f, 6},
        {"mirror half mixed", L"Mirror", 0.5f, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessOptions options = Options(0.5f);
        options.masterEffect = c.effect;
        options.settings.insert(options.settings.end(), {{L"MASTER_FX", 1}, {L"FXMM", c.mix}, {L"FXM1", 0.3f},
                                                         {L"FXM2", 0.8f}});
        std::vector<HeadlessFrame> fused, plain;
        EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), options, &fused, &plain), 1);
        EXPECT_EQ(Draws(fused), std::vector<std::uint64_t>(fused.size() - 1, c.draws));
        for (std::size_t k = 1; k < fused.size(); ++k)
            EXPECT_EQ(fused[k].work.copies, 0u) << "frame " << k;
    }
    // A pass whose shader fails draws stage by stage with the same pixels.
    GPU::PointwisePasses::SetTestControls(true, true);
    HeadlessOptions options = Options(0.5f);
    options.masterEffect = L"Invert";
    options.settings.insert(options.settings.end(), {{L"MASTER_FX", 1}, {L"FXMM", 0.5f}});
    EXPECT_LE(CompareRoutes(Decks("Invert", "Motion Blur"), options), 1);
}
