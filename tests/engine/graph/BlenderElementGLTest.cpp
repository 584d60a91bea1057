// The blenders drawn on the GPU through the real linear transition, over
// solid-colour pictures and read back on two frames: luminance and
// chrominance keying with the real keying shaders, keying after a frame that
// left other render states set, a full-size checkerboard keyed texel for
// texel, keying off at GPU level 1, the half-way
// mix and the pass-throughs at position 1.
#include "core/files/Path.h"
#include "core/text/StringService.h"
#include "core/files/VexWxResourcesService.h"
#include "core/files/WXWSysFileSystem.h"
#include "effects/transitions/TransitionEffect.h"
#include "effects/transitions/TransparencyTransitionEffect.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/PVBlenderElement.h"
#include "engine/Preferences.h"
#include "core/pixels/PixelBuffer.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/GpuObjectsFixture.h"
#include "tests/support/SolidColours.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Colours are 0xRRGGBB. The background differs from every deck colour used with it, so seeing it
// in the output means that the deck was keyed out there.
constexpr std::uint32_t kBackground = 0x2040C0;
constexpr std::uint32_t kGrey = 0x808080;  // luminance 0.5: inside the cell's default key range
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kCyan = 0x00FFFF;  // hue 0.5
constexpr std::uint32_t kRed = 0xFF0000;   // hue 0

// Drives real blenders through fake graph elements that stand in for the decks. A test calls Open
// first, because Solid and Make need its renderer and shared resources; Frame then feeds both
// inputs, runs one blender and returns what its output pin carries.
struct BlenderGLTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        DeleteSingleton<Preferences>();
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        VexWxResourcesService::Install();
        // Resolved against the working directory, so the tests must be started from the directory
        // that holds res, or the keying shaders are not found.
        Path::SetAlias(L"shaders", std::filesystem::absolute("res/Shaders/HLSL").wstring());
    }
    void TearDown() override
    {
        // GPU objects go while the renderer still exists: the blenders first, then the transitions
        // they were set on, the transitions' shared set and the pictures. The services follow in
        // the reverse of their installation, and the base fixture is torn down last.
        for (auto& blender : blenders)
            blender->ReleaseGPUResources();
        blenders.clear();
        linear.ReleaseGPUResources();
        secondLinear.ReleaseGPUResources();
        TransitionEffect::ReleaseSharedResources();
        pictures.clear();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        DeleteSingleton<Preferences>();
        GpuObjectsFixture::TearDown();
    }
    // A renderer at its own level or the forced one, with the shared GPU
    // resources and the transitions' shared set.
    void Open(std::int32_t forcedLevel = -1, IntSize size = IntSize(320, 240))
    {
        ASSERT_NE(MakeRenderer(d3d9::test::DefaultProfile(), size), nullptr);
        // Comes after the renderer is made and before any resource is built, so that everything
        // below is created at the forced level. The default of -1 keeps the renderer's own level.
        if (forcedLevel >= 0)
            Level()->ForceLevel(forcedLevel);
        ASSERT_TRUE(Resources()->BuildColorTables());
        ASSERT_TRUE(Resources()->CreateGpuResources(renderer.get()));
        ASSERT_TRUE(TransitionEffect::CreateSharedResources(renderer.get()));
        ASSERT_TRUE(linear.CreateGPUResources(renderer.get()));
        ASSERT_TRUE(secondLinear.CreateGPUResources(renderer.get()));
    }
    static void SetMaskOnA(bool on)
    {
        // Reads the whole set, changes one field and writes it back, which leaves the other
        // preferences as they were.
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.maskOnA = on;
        Preferences::GetInstance()->SetData(data);
    }
    GPU::Texture2D* Solid(std::uint32_t colour)
    {
        // The picture is smaller than the default 320x240 target, which does no harm since one
        // colour stays the same however it is stretched. The pictures vector owns it until
        // TearDown; callers get a borrowed pointer.
        pictures.emplace_back(GPU::CreateRenderTarget2D(renderer.get(), IntSize(64, 48), GPU::kFormatARGB32, L"solid"));
        GPU::RenderTarget2D* picture = pictures.back().get();
        EXPECT_FALSE(picture->errorFlag);
        renderer->BeginSceneOnTexture(picture);
        renderer->ClearColor(ColourOf(colour));
        renderer->EndScene();
        return picture;
    }
    // A blender, set up, on its linear transition, reading these inputs.
    PVBlenderElement* Make(std::int32_t index)
    {
        TransparencyTransitionEffect& transition = index == 0 ? linear : secondLinear;
        // The vector owns the blender, and since it holds pointers, the address returned stays
        // valid when more blenders are added.
        blenders.push_back(std::make_unique<PVBlenderElement>(index));
        PVBlenderElement* blender = blenders.back().get();
        // All blenders read the same two fake elements, so Frame can feed whichever one it is
        // given.
        Pin::Connect(blender->GetUnderInput(), under.Output());
        Pin::Connect(blender->GetOverInput(), over.Output());
        EXPECT_TRUE(blender->CreateGPUResources(renderer.get()));
        blender->SetTransition(&transition);
        return blender;
    }
    GPU::Texture2D* Frame(PVBlenderElement* blender, GPU::Texture2D* first, GPU::Texture2D* second)
    {
        // The inputs must be set before Process reads them. The texture returned is not a copy: it
        // may be one of the inputs, passed through, or a target that a later Frame draws into
        // again, so read it before the next call.
        under.Output()->SetTexture(first);
        over.Output()->SetTexture(second);
        renderer->BeginFrame();
        blender->Process();
        renderer->EndFrame();
        return blender->GetOutput()->GetTexture();
    }
    // Deck A laid over the background by blender 0 on frames 0 and 1, each
    // frame's picture within 1 of `expected`.
    void ExpectLaidOver(PVBlenderElement* blender, GPU::Texture2D* deck, std::uint32_t expected)
    {
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            GPU::Texture2D* shown = Frame(blender, background, deck);
            // Shows that the blender drew into its own target and did not just hand on an input,
            // which for an unkeyed deck could have the same colour.
            ASSERT_EQ(shown, blender->GetOutputTarget());
            EXPECT_TRUE(AllNear(ReadColours(shown), expected, 1));
        }
    }
    // Blender 0 keying deck A over the background, as with MASKONA on.
    PVBlenderElement* KeyingBlender(std::int32_t maskMode)
    {
        // The preference is set before the blender is made. At position 1 the deck covers the
        // background wholly, so background can show only where the key lets it through. Each call
        // makes a new background and a new blender; the earlier ones stay alive until TearDown.
        SetMaskOnA(true);
        background = Solid(kBackground);
        PVBlenderElement* blender = Make(0);
        blender->SetPosition(1.0f);
        blender->SetMaskMode(maskMode);
        return blender;
    }

    // Handed to both fake elements when they are built, so it must be declared before them.
    std::vector<std::string> log;
    FakeGraphElement under{"under", log};
    FakeGraphElement over{"over", log};
    // One transition for each blender, as the engine has.
    TransparencyTransitionEffect linear{TransparencyLinear};
    TransparencyTransitionEffect secondLinear{TransparencyLinear};
    std::vector<std::unique_ptr<GPU::RenderTarget2D>> pictures;
    std::vector<std::unique_ptr<PVBlenderElement>> blenders;
    // Borrowed from pictures and null until KeyingBlender has run, which ExpectLaidOver therefore
    // relies on.
    GPU::Texture2D* background = nullptr;
};

TEST_F(BlenderGLTest, BothKeyingShadersCompile)
{
    Open();
    // Keying is off at level 1, so a lower level would make the checks below meaningless.
    ASSERT_GE(Level()->GetLevel(), 2);
    // Made only so that a blender's GPU resources are created before the keying resources are
    // looked at; the pointer is not needed.
    Make(0);
    const KeyingResources& keying = GetKeyingResources();
    ASSERT_TRUE(keying.created);
    EXPECT_EQ(keying.rampWidth, 1024);
    EXPECT_EQ(keying.rampHeight, 2);
    for (GPU::PixelShaderHLSL* shader : {keying.lumaShader, keying.chromaShader}) {
        ASSERT_NE(shader, nullptr);
        // The shader compiler's own messages are printed on failure.
        EXPECT_FALSE(shader->errorFlag) << shader->GetCompilerErrors();
    }
    for (GPU::ShaderProgramHLSL* program : {keying.lumaProgram, keying.chromaProgram}) {
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->errorFlag);
    }
}

TEST_F(BlenderGLTest, LuminanceKeyingLetsTheBackgroundThroughMidGreyOnly)
{
    Open();
    // The range lies round luminance 0.5. Grey is 128/255, about 0.502, and gives way to the
    // background; white, at 1.0, lies outside and must stay untouched.
    PVBlenderElement* blender = KeyingBlender(PVBlenderElement::kMaskLuminance);
    {
        SCOPED_TRACE("grey");
        ExpectLaidOver(blender, Solid(kGrey), kBackground);
    }
    {
        SCOPED_TRACE("white");
        ExpectLaidOver(blender, Solid(kWhite), kWhite);
    }
}

TEST_F(BlenderGLTest, ChrominanceKeyingFollowsTheHueAndNeverKeysGrey)
{
    Open();
    PVBlenderElement* blender = KeyingBlender(PVBlenderElement::kMaskChrominance);
    GPU::Texture2D* cyan = Solid(kCyan);
    GPU::Texture2D* red = Solid(kRed);
    GPU::Texture2D* grey = Solid(kGrey);
    {
        SCOPED_TRACE("default range round hue 0.5");
        ExpectLaidOver(blender, cyan, kBackground);
        ExpectLaidOver(blender, red, kRed);
    }
    // Moves the range from cyan's hue to red's, so the two swap roles. Grey has no hue, but the
    // usual conversion gives it 0, the same as red; it must be kept all the same, and a range
    // centred on 0 is where a key by hue alone would remove it.
    blender->SetMaskCenter(0.0f);
    {
        SCOPED_TRACE("range on red");
        ExpectLaidOver(blender, red, kBackground);
        ExpectLaidOver(blender, grey, kGrey);
        ExpectLaidOver(blender, cyan, kCyan);
    }
}

// A picture of the target's size keys texel for texel: a 1-pixel
// checkerboard of two colours that the key range keeps comes out as it went
// in, neither blurred to their mean nor keyed out as that mean would be.
struct BlenderCheckerboardGLTest : BlenderGLTest, testing::WithParamInterface<std::int32_t> {};

// The mean of the two colours is 0x828255, with a luminance of about 0.49. A blurred picture would
// thus fall into the luminance range and turn into background, while each colour by itself stays
// outside it.
TEST_P(BlenderCheckerboardGLTest, KeyingKeepsEveryTexelOfAFullSizePicture)
{
    constexpr std::uint32_t kYellow = 0xFAF00A;  // luminance 0.85, hue 0.16
    constexpr std::uint32_t kBlue = 0x0A14A0;    // luminance 0.13, hue 0.65
    const IntSize size(64, 48);
    // The renderer gets the board's own size, so one texel falls on one pixel and no scaling can
    // mix neighbours.
    Open(GetParam(), size);
    std::unique_ptr<PixelBuffer> board(PixelBuffer::Create(size.width, size.height, PixelKindBgra32, true));
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Pixel (0,0) is yellow, (1,0) and (0,1) are blue, so every direct neighbour has the
            // other colour and a shift by one texel shows as clearly as a blur.
            const std::uint32_t colour = (x + y) % 2 ? kBlue : kYellow;
            std::uint8_t* pixel = board->GetRow(y) + 4 * x;
            // The bytes run blue, green, red, alpha: yellow 0xFAF00A is stored as 0A F0 FA FF.
            pixel[0] = colour & 0xFF, pixel[1] = colour >> 8 & 0xFF, pixel[2] = colour >> 16, pixel[3] = 255;
            expected.push_back(colour);
        }
    std::unique_ptr<GPU::BitmapTexture2D> deck(GPU::CreateBitmapTexture2D(renderer.get(), board.get()));
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(deck->Upload(), GPU::kSuccess);
    for (std::int32_t mode : {PVBlenderElement::kMaskLuminance, PVBlenderElement::kMaskChrominance}) {
        PVBlenderElement* blender = KeyingBlender(mode);
        // The luminance range round 0.5 keeps both (and keys their mean);
        // the hue range is moved off blue's soft edge.
        if (mode == PVBlenderElement::kMaskChrominance)
            blender->SetMaskCenter(0.41f);
        // A key target of another size would resample the picture before it is keyed, and the
        // comparison by texel would lose its meaning.
        ASSERT_EQ(blender->GetKeyTarget()->size, size);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "mask mode " << mode << ", frame " << frame);
            // ExpectLaidOver compares with a single colour, so the checkerboard is read back and
            // compared here, pixel by pixel.
            const std::vector<std::uint32_t> shown = ReadColours(Frame(blender, background, deck.get()));
            ASSERT_EQ(shown.size(), expected.size());
            // Counts pixels, not channels: the break leaves a pixel at its first channel that is
            // off by more than 1. Only the first bad pixel is printed, since a blurred board could
            // otherwise report all 3072.
            int wrong = 0;
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (int shift : {16, 8, 0})
                    if (std::abs(int(shown[i] >> shift & 0xFF) - int(expected[i] >> shift & 0xFF)) > 1) {
                        if (wrong++ == 0)
                            ADD_FAILURE() << "pixel " << i << " is " << std::hex << shown[i] << ", not " << expected[i];
                        break;
                    }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Both levels are ones at which keying is on; level 1, where it is off, has a test of its own.
INSTANTIATE_TEST_SUITE_P(Levels, BlenderCheckerboardGLTest, testing::Values(2, 4));

TEST_F(BlenderGLTest, KeyingReplacesWhateverTheLastDrawingLeftInTheKeyTarget)
{
    Open();
    PVBlenderElement* keying = KeyingBlender(PVBlenderElement::kMaskLuminance);
    GPU::Texture2D* grey = Solid(kGrey);
    GPU::Texture2D* white = Solid(kWhite);
    // Proves the key right before anything disturbs it, so a failure further down is due to the
    // drawing in between.
    ExpectLaidOver(keying, grey, kBackground);
    // The cross-fade draws in subtract mode into the shared target, then a
    // scene leaves subtractive blending and the depth test on.
    PVBlenderElement* fade = Make(1);
    fade->SetBlendMode(TransitionBlendSubtract);
    fade->SetPosition(0.5f);
    // Runs only the fade, although the keying blender is connected to the same inputs.
    Frame(fade, white, grey);
    renderer->BeginFrame();
    renderer->BeginSceneOnTexture(keying->GetKeyTarget());
    // White lies outside the key range. If the next keying pass failed to replace it, white would
    // show where the grey deck should give way to the background.
    renderer->ClearColor(ColourOf(kWhite));
    // Neither this nor the blending is put back, so the keying pass has to set the states it
    // needs. Under reverse subtraction with both factors one, a draw leaves the target minus the
    // source instead of the source.
    renderer->Enable(GPU::kStateDepthTest, true);
    renderer->SetBlending(GPU::Blending(GPU::kBlendReverseSubtract, GPU::kFactorOne, GPU::kFactorOne));
    renderer->EndScene();
    renderer->EndFrame();
    ExpectLaidOver(keying, grey, kBackground);
    // A deck that must be kept follows one that must be keyed out, so no single leftover picture
    // could satisfy both checks.
    ExpectLaidOver(keying, white, kWhite);
}

TEST_F(BlenderGLTest, AtLevelOneThePictureIsNotKeyed)
{
    Open(1);
    PVBlenderElement* blender = KeyingBlender(PVBlenderElement::kMaskLuminance);
    // SetMaskMode was asked for luminance, but at this level the blender stays at no mask. Grey,
    // which the luminance key would remove, then comes out as it went in, still drawn into the
    // blender's own target.
    EXPECT_EQ(blender->GetMaskMode(), PVBlenderElement::kMaskNone);
    ExpectLaidOver(blender, Solid(kGrey), kGrey);
}

TEST_F(BlenderGLTest, HalfWayGivesHalfOfEachAndPositionOneDrawsOnlyWhenBlending)
{
    Open();
    GPU::Texture2D* first = Solid(0x204060);
    GPU::Texture2D* second = Solid(0xA0C0E0);
    PVBlenderElement* blender = Make(1);
    blender->SetPosition(0.5f);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(testing::Message() << "half-way, frame " << frame);
        GPU::Texture2D* shown = Frame(blender, first, second);
        ASSERT_EQ(shown, Resources()->GetSharedTarget1());
        // Each channel is the mean of both pictures: (0x20 + 0xA0) / 2 = 0x60, (0x40 + 0xC0) / 2 =
        // 0x80 and (0x60 + 0xE0) / 2 = 0xA0.
        EXPECT_TRUE(AllNear(ReadColours(shown), 0x6080A0, 1));
    }
    blender->SetPosition(1.0f);
    blender->SetBlendMode(TransitionBlendAdd);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(testing::Message() << "adding at 1, frame " << frame);
        GPU::Texture2D* shown = Frame(blender, first, second);
        ASSERT_EQ(shown, Resources()->GetSharedTarget1());
        // Adding at position 1 still needs the first picture: 0x20 + 0xA0 = 0xC0, while the green
        // sum 0x100 and the blue sum 0x140 stop at 0xFF. Passing the second picture through would
        // lose this.
        EXPECT_TRUE(AllNear(ReadColours(shown), 0xC0FFFF, 1));
    }
    blender->SetBlendMode(TransitionBlendNormal);
    // With normal blending the second picture hides the first completely, so the blender returns
    // that very texture. Comparing pointers shows that nothing was drawn or copied.
    EXPECT_EQ(Frame(blender, first, second), second);
}

} // namespace
