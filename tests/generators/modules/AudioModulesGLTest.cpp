// ShapeAudio and ParticleAudio on Mesa's software GL: what they add onto a
// grey target in silence and with a steady signal, where the ribbon's
// vertices end up, and the counts each module takes at Start.
#include "tests/generators/modules/ModuleDrawingFixture.h"

#include "generators/modules/ParticleAudio.h"
#include "generators/modules/ShapeAudio.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/shapes/TexturedRectangle.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Draws the two audio modules into a 64 by 48 target and reads the pixels back, or inspects the
// mesh and the counts directly. The fixture supplies a white texture, and a module's colour of
// 0.25 turns it into a fixed amount added onto the grey background. SilenceThenSteady runs one
// frame before any samples are fed and one after, so a test sees the same pass at signal heights 0
// and 0.5. Row 0 is the top, so a height y falls at row (1 - y) * 24: row 24 for 0 and row 12 for
// 0.5. The waveform system outlives a pass, which matters when a test needs silence twice.
constexpr int kWidth = 64, kHeight = 48;
constexpr const wchar_t* kGrey = L"0.5,0.5,0.5,1";

// Samples that the waveform reads as 0.5 everywhere.
std::vector<std::int16_t> Steady()
{
    // A constant signal gives every column the same height, so the checks do not depend on which
    // sample a column reads.
    return std::vector<std::int16_t>(512, 8192);
}

struct AudioModulesGLTest : ModuleDrawingFixture {
    void SetUp() override
    {
        // The base fixture has to be set up before the main target can be opened and the white one
        // added.
        ModuleDrawingFixture::SetUp();
        ASSERT_TRUE(OpenWithMain(IntSize(kWidth, kHeight)));
        white = AddTarget(L"white", IntSize(8, 8), true);
        ASSERT_NE(white, nullptr);
        Fill(*white, GPU::Color(1, 1, 1, 1));
    }
    // The grey, or the grey with a quarter of white added.
    static void ExpectPixel(const std::vector<std::uint32_t>& picture, int column, int row, bool added)
    {
        ASSERT_EQ(picture.size(), std::size_t(kWidth * kHeight));
        const std::uint32_t colour = picture[std::size_t(row * kWidth + column)];
        // Grey 0.5 is stored as about 0x80 and the added 0.25 as about 0x40, giving 0xC0. The
        // tolerance of 2 absorbs rounding in the target and the blend.
        const int expected = added ? 0x80 + 0x40 : 0x80;
        // Checks the three colour channels; the top byte is left out.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((colour >> shift) & 0xFF), expected, 2)
                << "column " << column << " row " << row << " colour " << std::hex << colour;
    }

    // A frame in silence, then one with the steady signal.
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> SilenceThenSteady(GeneratorPass& pass)
    {
        pass.Process(0);
        // The picture has to be read before the next frame, which starts from the grey again and
        // replaces it.
        std::vector<std::uint32_t> silent = Picture();
        Feed(Steady());
        pass.Process(0.04);
        return {silent, Picture()};
    }

    // As fixture members the modules outlive the passes, which are locals of the tests.
    ShapeAudio ribbonModule;
    ParticleAudio particleModule;
    GeneratorRenderTarget* white = nullptr;
};

TEST_F(AudioModulesGLTest, TheRibbonAddsItsColourOntoTheTargetWhereTheSignalIs)
{
    // Rows 6 and 30 lie outside the band in both frames. Row 18, at a height of about 0.23, is
    // what tells the two shapes apart: between 0 and the signal only "fill" has colour.
    struct Point {
        int row;
        bool silent, steady;  // added in silence, with the steady signal
    };
    struct Case {
        const wchar_t* shape;
        std::vector<Point> points;
    };
    // A band 0.25 thick lies across rows 21 to 26 at 0, rows 9 to 14 at 0.5;
    // filled, it reaches from 0 up to the signal.
    const Case cases[] = {
        {L"line", {{6, false, false}, {12, false, true}, {18, false, false}, {22, true, false}, {25, true, false},
                   {30, false, false}}},
        {L"fill", {{6, false, false}, {12, false, true}, {18, false, true}, {22, true, true}, {25, true, true},
                   {30, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.shape)));
        // Drops the samples fed for the previous shape; without this the second shape's first
        // frame would not be silent.
        DeleteSingleton<GeneratorWaveformSystem>();
        auto pass = MakePass(ribbonModule,
                             {{L"texture", L"white"}, {L"color", L"0.25,0.25,0.25,1"}, {L"width", L"0.25"},
                              {L"shape", c.shape}},
                             kGrey);
        ASSERT_TRUE(pass->Start(0));
        const auto [silent, steady] = SilenceThenSteady(*pass);
        for (const Point& p : c.points) {
            // Both edges and the middle, since the ribbon has to span the whole width.
            for (int column : {1, 32, 62}) {
                ExpectPixel(silent, column, p.row, p.silent);
                ExpectPixel(steady, column, p.row, p.steady);
            }
        }
        pass->Stop();
        pass->ReleaseGPUResources();
    }
}

TEST_F(AudioModulesGLTest, TheRibbonsVerticesCarryTheTargetsTexelOffsetOnce)
{
    // Nothing is fed, so the signal is 0 and the offset of 0.2 sets the height. Half the width on
    // either side puts the edges at 0.25 and 0.15.
    auto pass = MakePass(ribbonModule, {{L"texture", L"white"}, {L"resolution", L"5"}, {L"width", L"0.1"}, {L"offset", L"0.2"}});
    ASSERT_TRUE(pass->Start(0));
    auto* ribbon = static_cast<ShapeAudioProcessor*>(pass->GetProcessor());
    const Vector2 offset = renderer->GetTexelOffset(IntSize(kWidth, kHeight));
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        pass->Process(0.04 * frame);
        // Frame 2 is drawn but not checked. If the texel offset were added to positions kept from
        // the frame before, frame 3 would be off by two further offsets.
        if (frame == 2)
            continue;
        const GPU::Mesh* mesh = ribbon->GetSurface()->GetMesh();
        // Two vertices per point: 0 to 4 run along the upper edge and 5 to 9 along the lower one,
        // with the same x. Five points from -1 to 1 are 2 / 4 = 0.5 apart.
        ASSERT_EQ(mesh->vertexCount, 10);
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(j);
            const float x = -1.0f + 0.5f * float(j) + offset.x;
            EXPECT_NEAR(mesh->positions[3 * j], x, 1e-6f);
            EXPECT_NEAR(mesh->positions[3 * j + 1], 0.25f + offset.y, 1e-6f);
            EXPECT_NEAR(mesh->positions[3 * (5 + j)], x, 1e-6f);
            EXPECT_NEAR(mesh->positions[3 * (5 + j) + 1], 0.15f + offset.y, 1e-6f);
        }
    }
}

TEST_F(AudioModulesGLTest, TheParticlesAddTheirSquaresAtTheAudioHeight)
{
    // Four squares of edge 0.2 centred at x = -1, -0.5, 0 and 0.5.
    auto pass = MakePass(particleModule,
                         {{L"texture", L"white"}, {L"color", L"0.25,0.25,0.25,1"}, {L"size", L"0.1"},
                          {L"resolution", L"4"}},
                         kGrey);
    ASSERT_TRUE(pass->Start(0));
    const auto [silent, steady] = SilenceThenSteady(*pass);
    // A centre x falls at column (x + 1) * 32, so at 0, 16, 32 and 48. Half an edge of 0.1 is 3.2
    // columns, so column 1 is still inside the first square, whose left half is cut off.
    for (int column : {1, 16, 32, 48}) {
        ExpectPixel(silent, column, 24, true);
        ExpectPixel(silent, column, 12, false);
        ExpectPixel(steady, column, 24, false);
        ExpectPixel(steady, column, 12, true);
    }
    // Columns 8, 24 and 40 are the gaps between squares. Column 62 shows that the row stops short
    // of x = 1, unlike the ribbon, whose last point lies there.
    for (int column : {8, 24, 40, 62}) {
        ExpectPixel(silent, column, 24, false);
        ExpectPixel(steady, column, 12, false);
    }
}

TEST_F(AudioModulesGLTest, CountsAreRaisedToWhatTheShapeTakesAndRefusedAboveTheLimit)
{
    struct Case {
        const wchar_t* resolution;
        int points;  // after Start; -1 when Start refuses
    };
    // Fractions are cut off, and anything below 2 becomes 2, the fewest points that span a ribbon.
    // At two vertices per point, 3000000 points need 6000000 vertices.
    const Case ribbons[] = {{L"200", 200}, {L"7.5", 7}, {L"2", 2}, {L"1", 2}, {L"0", 2}, {L"-3", 2},
                            {L"3000000", -1}};
    for (const Case& c : ribbons) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.resolution)));
        auto pass = MakePass(ribbonModule, {{L"texture", L"white"}, {L"resolution", c.resolution}}, kGrey);
        auto* ribbon = static_cast<ShapeAudioProcessor*>(pass->GetProcessor());
        EXPECT_EQ(pass->Start(0), c.points > 0);
        EXPECT_EQ(ribbon->GetPointCount(), c.points > 0 ? c.points : 0);
        // Runs after a refused Start too, so processing has to cope with a ribbon that holds no
        // points.
        pass->Process(0);
    }
    // Zero and negative counts still start, with no squares, whereas a ribbon is raised to two
    // points. Each square takes four vertices, so 2000000 of them need 8000000.
    const Case particles[] = {{L"200", 200}, {L"4.9", 4}, {L"0", 0}, {L"-1", 0}, {L"2000000", -1}};
    for (const Case& c : particles) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.resolution)));
        auto pass = MakePass(particleModule, {{L"texture", L"white"}, {L"resolution", c.resolution}}, kGrey);
        auto* squares = static_cast<ParticleAudioProcessor*>(pass->GetProcessor());
        EXPECT_EQ(pass->Start(0), c.points >= 0);
        EXPECT_EQ(squares->GetParticleCount(), c.points > 0 ? c.points : 0);
        pass->Process(0);
        // Without squares nothing is added.
        if (c.points <= 0)
            ExpectPixel(Picture(), 32, 24, false);
    }
    // The whole log is compared: one line per refusal, in order, and none for counts that were cut
    // or raised.
    EXPECT_EQ(GeneratorLogLines(),
              (std::vector<std::wstring>{
                  L"GENERATORS : ShapeAudio refused: 6000000 vertices, above the limit of 4000000",
                  L"GENERATORS : ParticleAudio refused: 8000000 vertices, above the limit of 4000000"}));
}

TEST_F(AudioModulesGLTest, NeitherModuleStartsWithoutATexture)
{
    auto ribbon = MakePass(ribbonModule, {});
    EXPECT_FALSE(ribbon->Start(0));
    // The second texture name matches no target and undoes the valid first one, so the earlier
    // setting does not let the module start.
    auto particles = MakePass(particleModule, {{L"texture", L"white"}, {L"texture", L"nowhere"}});
    EXPECT_FALSE(particles->Start(0));
}

} // namespace
