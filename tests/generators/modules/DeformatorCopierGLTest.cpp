// "Fade" and "Deformation" drawing on Mesa's software GL: Fade's six modes
// and its factor on solid colours, its corners mirrored, and the positions
// both leave in their meshes (the target's texel offset added once).
#include "tests/generators/GeneratorGpuFixture.h"

#include "core/SimpleList.h"
#include "generators/modules/Copier.h"
#include "generators/modules/Deformator.h"
#include "generators/GeneratorPass.h"
#include "gpu/shapes/GPUGrid.h"
#include "tests/support/ScopedTrace.h"

#include <wx/image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each colour is held twice, as the 0xRRGGBB read back and as the text the filling pass parses:
// 0.8 * 255 = 204 = 0xCC. The two forms must change together, and the expected colours in the
// tests are worked out from them.
constexpr std::uint32_t kTextureColour = 0xCC6633; // (0.8, 0.4, 0.2)
constexpr const wchar_t* kTextureClean = L"0.8,0.4,0.2";
constexpr std::uint32_t kTargetColour = 0x339966; // (0.2, 0.6, 0.4)
constexpr const wchar_t* kTargetClean = L"0.2,0.6,0.4";

// The shift is applied before the mask: 0xCC6633 with shift 8 gives 0x66. Red is at 16, green at 8
// and blue at 0.
int Channel(std::uint32_t rgb, int shift) { return int(rgb >> shift & 0xFF); }

// Each channel within a few steps of the expected one.
bool Near(std::uint32_t got, std::uint32_t expected)
{
    // Only the low 24 bits are compared. The slack of 3 steps absorbs rounding, as 0.25 * 204 +
    // 0.75 * 51 = 89.25 has to be stored as a whole number.
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(got, shift) - Channel(expected, shift)) > 3)
            return false;
    return true;
}

std::string Hex(std::uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// Each test draws a pass into "out", usually with "tex" as its texture, and reads "out" back. Both
// are refilled with known colours in every frame.
struct DeformatorCopierTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        ASSERT_NE(Open(IntSize(32, 24)), nullptr);
        texture = std::make_unique<TestRenderTarget>(L"tex", IntSize(16, 8), false, true);
        target = std::make_unique<TestRenderTarget>(L"out", IntSize(16, 8), false, true);
        ASSERT_TRUE(Prepare(*texture));
        ASSERT_TRUE(Prepare(*target));
        // Only "tex" is listed, so a module can find it by name; "out" reaches the passes by
        // pointer. The unique_ptr remains the owner.
        targets.Append(texture.get());
        fillTexture = Fill(texture.get(), kTextureClean);
        fillTarget = Fill(target.get(), kTargetClean);
    }
    void TearDown() override
    {
        // The passes hold plain pointers to the targets, so they go first, and the base closes
        // down last, after everything that was made with its renderer.
        passes.clear();
        fillTexture.reset();
        fillTarget.reset();
        texture->Stop();
        target->Stop();
        GeneratorGpuFixture::TearDown();
    }
    // A pass that only clears the target with that colour.
    std::unique_ptr<GeneratorPass> Fill(GeneratorRenderTarget* into, const wchar_t* colour)
    {
        // This pass is never started; Frame calls Process on it directly, and the clearing happens
        // there.
        auto pass = std::make_unique<GeneratorPass>(&fillModule, new TestProcessor, into);
        pass->SetClean(true);
        EXPECT_TRUE(pass->GetCleanColour().Parse(colour));
        EXPECT_TRUE(pass->CreateGPUResources(renderer.get()));
        return pass;
    }
    // A started pass of the module into the target, with these parameters.
    GeneratorPass* Start(GeneratorModule& module, const std::vector<std::pair<std::wstring, std::wstring>>& parameters)
    {
        // The lists must be set before the parameters, because "tex" is looked up by name.
        GeneratorModuleProcessor* processor = module.CreateProcessor();
        processor->SetLists(&pictures, &targets, nullptr);
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(processor->SetParameter(name, value)) << name << L"=" << value;
        // The fixture keeps the pass until TearDown, so the returned pointer stays valid after
        // Stop and while more passes are added.
        passes.push_back(std::make_unique<GeneratorPass>(&module, processor, target.get()));
        GeneratorPass* pass = passes.back().get();
        EXPECT_TRUE(pass->CreateGPUResources(renderer.get()));
        EXPECT_TRUE(pass->Start(0.0));
        return pass;
    }
    // One frame: the texture and the target filled, then the pass drawn.
    std::vector<std::uint32_t> Frame(GeneratorPass* pass, double time)
    {
        // The texture is filled before the pass samples it. The target is filled again each time
        // because the modes combine with what it holds: adding a quarter of the texture twice
        // would take red from 0x33 past 0x66 to 0x99.
        renderer->BeginFrame();
        fillTexture->Process(time);
        fillTarget->Process(time);
        pass->Process(time);
        renderer->EndFrame();
        return ReadColours(target->GetRenderTarget());
    }

    // The modules are declared before the passes that point to them, so they are destroyed after
    // them.
    TestModule fillModule{L"Fill"};
    Copier fade;
    Deformator deformation;
    T_SimpleList<GeneratorTexture> pictures{false, false}, targets{false, false};
    std::unique_ptr<TestRenderTarget> texture, target;
    std::unique_ptr<GeneratorPass> fillTexture, fillTarget;
    std::vector<std::unique_ptr<GeneratorPass>> passes;
};

TEST_F(DeformatorCopierTest, FadeCombinesTheTextureWithTheTargetByItsMode)
{
    struct Case {
        const wchar_t* mode;
        const wchar_t* factor;
        std::uint32_t expected;
    };
    // Worked by channel from the two colours. Copy at 0.25 has green 0.25 * 102 + 0.75 * 153 = 140
    // = 0x8C. Subtract has red 51 - 204, held at 0, and green 153 - 102 = 51 = 0x33. Multiply has
    // red 0.8 * 0.2 * 255 = 41 = 0x29.
    const Case cases[] = {
        {L"copy", L"1", kTextureColour},
        {L"copy", L"0.25", 0x598C59},     // a quarter of the texture over the target
        {L"add", L"1", 0xFFFF99},         // clamped where the sum passes 1
        {L"add", L"0.25", 0x66B273},
        {L"subtract", L"1", 0x003333},    // the target less the texture
        {L"multiply", L"1", 0x293D14},
        {L"multiply", L"0.25", 0x293D14}, // the factor plays no part
        {L"minimum", L"1", 0x336633},
        {L"maximum", L"1", 0xCC9966},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode, c.mode + wcslen(c.mode)) + " " + Hex(c.expected));
        GeneratorPass* pass = Start(fade, {{L"texture", L"tex"}, {L"mode", c.mode}, {L"factor", c.factor}});
        // The second frame shows that the result does not depend on the time or on the frame
        // before.
        for (double time : {0.0, 0.5}) {
            const std::vector<std::uint32_t> colours = Frame(pass, time);
            ASSERT_FALSE(colours.empty());
            for (std::uint32_t colour : colours)
                ASSERT_TRUE(Near(colour, c.expected)) << Hex(colour) << " at " << time;
        }
        pass->Stop();
    }
}

TEST_F(DeformatorCopierTest, FadeCornersSwappedMirrorTheTextureLeftToRight)
{
    // A picture red on its left half, blue on its right.
    EnsureImageHandlers();
    // Each half is 4 pixels wide and becomes 8 columns of the 16 wide target.
    wxImage image(8, 4, false);
    image.SetRGB(wxRect(0, 0, 4, 4), 255, 0, 0);
    image.SetRGB(wxRect(4, 0, 4, 4), 0, 0, 255);
    ASSERT_TRUE(image.SaveFile(dir.File("halves.png"), wxBITMAP_TYPE_PNG));
    auto* picture = new TestPicture(L"halves", Path(L"gen:halves.png", true));
    // This list owns the picture, while the fixture's list only points to it for the lookup by
    // name.
    T_SimpleList<GeneratorTexture> owned(true, false);
    owned.Append(picture);
    pictures.Append(picture);
    ASSERT_TRUE(Prepare(*picture));

    const std::vector<std::pair<std::wstring, std::wstring>> plain = {{L"texture", L"halves"}};
    // A trades places with D and B with C. Each corner keeps its part of the picture, so the left
    // of the target shows the blue half. The swap also turns the quad's winding round, so a quad
    // culled by its facing would fail here.
    const std::vector<std::pair<std::wstring, std::wstring>> mirrored = {
        {L"texture", L"halves"}, {L"A", L"1,1"}, {L"D", L"-1,1"}, {L"B", L"1,-1"}, {L"C", L"-1,-1"}};
    for (const auto& [parameters, left, right] :
         {std::tuple{plain, 0xFF0000u, 0x0000FFu}, std::tuple{mirrored, 0x0000FFu, 0xFF0000u}}) {
        GeneratorPass* pass = Start(fade, parameters);
        for (double time : {0.0, 0.5}) {
            const std::vector<std::uint32_t> colours = Frame(pass, time);
            ASSERT_EQ(colours.size(), 16u * 8u);
            // Columns 1 and 14 are well away from the seam at column 8, where filtering may mix
            // the halves.
            for (int y = 0; y < 8; ++y) {
                EXPECT_TRUE(Near(colours[std::size_t(y * 16 + 1)], left)) << Hex(colours[std::size_t(y * 16 + 1)]);
                EXPECT_TRUE(Near(colours[std::size_t(y * 16 + 14)], right)) << Hex(colours[std::size_t(y * 16 + 14)]);
            }
        }
        pass->Stop();
    }
    // The fixture's list must let go of the picture before the owning list deletes it at the end
    // of the test, and its GPU resources are released while the renderer still exists.
    pictures.Clear(false);
    picture->Stop();
    picture->ReleaseGPUResources();
}

TEST_F(DeformatorCopierTest, PositionsCarryTheTargetsOffsetOnceFromTheFirstDrawOn)
{
    // Half a pixel of the renderer's output, which the draws follow.
    const Vector2 offset = renderer->GetBackBufferTexelOffset();
    // With an offset of 0 the checks below could not tell whether it was added once, twice or not
    // at all.
    ASSERT_NE(offset.x, 0.0f);
    const float ox = offset.x, oy = offset.y;

    GeneratorPass* fadePass = Start(fade, {{L"texture", L"tex"}, {L"A", L"-0.5,0.5"}});
    auto* copier = static_cast<CopierProcessor*>(fadePass->GetProcessor());
    // The order of the vertices in the mesh, with D before C. Only A was moved; the others show
    // the default corners.
    const float corners[4][2] = {{-0.5f, 0.5f}, {-1, -1}, {1, 1}, {1, -1}}; // A, B, D, C
    for (int frame = 1; frame <= 3; ++frame) {
        // The second frame is drawn but not checked. An offset added again on every draw would
        // show in the third as three times its value.
        Frame(fadePass, frame / 30.0);
        if (frame == 2)
            continue;
        const float* p = copier->GetQuad()->GetMesh()->positions;
        for (int v = 0; v < 4; ++v) {
            EXPECT_FLOAT_EQ(p[3 * v], corners[v][0] + ox) << "frame " << frame << " vertex " << v;
            EXPECT_FLOAT_EQ(p[3 * v + 1], corners[v][1] + oy) << "frame " << frame << " vertex " << v;
        }
    }
    fadePass->Stop();

    // Two cells by one make 3 * 2 = 6 vertices of three floats each, the 18 checked below.
    GeneratorPass* expandPass = Start(deformation, {{L"texture", L"tex"}, {L"resolution", L"2,1"}});
    auto* deformator = static_cast<DeformatorProcessor*>(expandPass->GetProcessor());
    std::vector<float> afterFirst;
    for (int frame = 1; frame <= 3; ++frame) {
        Frame(expandPass, frame / 30.0);
        if (frame == 2)
            continue;
        // A reference into the processor, hence the copy kept in afterFirst for comparison with
        // the third frame.
        const std::vector<float>& whole = deformator->GetPositions();
        ASSERT_EQ(whole.size(), 18u);
        if (frame == 1)
            afterFirst = whole;
        // Grown once: the third draw finds the first one's places.
        EXPECT_EQ(whole, afterFirst);
        // The top left corner (-1, 1), at polar radius 1, moved out by 0.01.
        EXPECT_NEAR(whole[0], -1.01, 1e-5);
        // The radius goes from 1 to 1.01 at an unchanged angle, so both coordinates of the corner
        // grow by the same factor.
        EXPECT_NEAR(whole[1], 1.01, 1e-5);
        // The grown positions are kept without the offset and only the mesh carries it, which is
        // why it cannot pile up from frame to frame.
        const float* p = deformator->GetGrid()->GetMesh()->positions;
        for (std::size_t v = 0; v < 6; ++v) {
            EXPECT_FLOAT_EQ(p[3 * v], whole[3 * v] + ox) << "frame " << frame << " vertex " << v;
            EXPECT_FLOAT_EQ(p[3 * v + 1], whole[3 * v + 1] + oy) << "frame " << frame << " vertex " << v;
        }
    }
    expandPass->Stop();
}

TEST_F(DeformatorCopierTest, DeformationCoversTheTargetAndTransparencyHalvesIt)
{
    // A transparency of 1 shows the texture alone. At 0.5 it is averaged with the target: red (204
    // + 51) / 2 = 127.5 gives 0x80 and blue (51 + 102) / 2 = 76.5 gives 0x4C.
    for (const auto& [transparency, expected] : {std::pair{L"1", kTextureColour}, std::pair{L"0.5", 0x80804Cu}}) {
        GeneratorPass* pass = Start(deformation, {{L"texture", L"tex"}, {L"transparency", transparency}});
        for (double time : {0.0, 0.5}) {
            const std::vector<std::uint32_t> colours = Frame(pass, time);
            ASSERT_FALSE(colours.empty());
            for (std::uint32_t colour : colours)
                ASSERT_TRUE(Near(colour, expected)) << Hex(colour);
        }
        pass->Stop();
    }
}

TEST_F(DeformatorCopierTest, RandomDrawsTheTextureIntoTheDrawnRectangle)
{
    // dx = -1, dy = -1, sx = 1.1, sy = 2.1: the left half and a little more.
    GeneratorPass* pass = Start(deformation, {{L"texture", L"tex"}, {L"preset", L"Random"}});
    // Scripted after Start, so the four numbers go to the frame's own draws, in the order dx, dy,
    // sx, sy.
    ScriptRand15({8192, 8192, 16384, 32767});
    const std::vector<std::uint32_t> colours = Frame(pass, 0);
    ASSERT_EQ(colours.size(), 16u * 8u);
    // The rectangle runs from x = -1 to 0.1, which is 1.1 / 2 * 16 = 8.8 columns, and over the
    // full height. Column 1 is inside it, and column 14 keeps the target's fill.
    for (int y = 0; y < 8; ++y) {
        EXPECT_TRUE(Near(colours[std::size_t(y * 16 + 1)], kTextureColour));
        EXPECT_TRUE(Near(colours[std::size_t(y * 16 + 14)], kTargetColour));
    }
    pass->Stop();
}

TEST_F(DeformatorCopierTest, AGridAboveTheVertexLimitIsRefusedAtStart)
{
    ScopedTrace trace;
    // Built by hand because the fixture's Start expects the pass to start.
    GeneratorModuleProcessor* processor = deformation.CreateProcessor();
    processor->SetLists(&pictures, &targets, nullptr);
    processor->SetParameter(L"texture", L"tex");
    // This asks for 3001 * 3001 = 9,006,001 vertices. Creating the resources still succeeds; the
    // refusal comes from Start, with a single log line.
    processor->SetParameter(L"resolution", L"3000,3000");
    GeneratorPass pass(&deformation, processor, target.get());
    ASSERT_TRUE(pass.CreateGPUResources(renderer.get()));
    EXPECT_FALSE(pass.Start(0.0));
    EXPECT_EQ(trace->Lines().size(), 1u);
    pass.Stop();
}

} // namespace
