// The level rules, the capability dump and the size clamps, on capability
// records given directly (the probe itself is in the gl tests).
#include "tests/support/ServiceFixture.h"

#include <climits>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using LevelServiceTest = ServiceFixture;

// Starts from a card with textures of free size up to 4096 and changes only the shader fields. The
// default of 96 instruction slots is below the 512 that turn pixel shader 2.0 into 2.x.
GPUCaps Shaders(int vsMajor, int vsMinor, int psMajor, int psMinor, int psSlots = 96)
{
    GPUCaps c = ServiceFixture::Card(true, 4096);
    c.VertexShaderMajorVersion = vsMajor;
    c.VertexShaderMinorVersion = vsMinor;
    c.PixelShaderMajorVersion = psMajor;
    c.PixelShaderMinorVersion = psMinor;
    c.PixelShader20NumInstruction = psSlots;
    return c;
}

TEST_F(LevelServiceTest, ShaderVersionsGiveTheirLevel)
{
    // The first two rows sit on either side of the limit: 512 slots read as 2.x and give level 3,
    // 511 read as 2.0 and give 2. Versions that are not known, such as 4.0 and 7.9, read as 0.0
    // and give level 0, which is still a level.
    const struct {
        GPUCaps caps;
        const wchar_t* vs;
        const wchar_t* ps;
        int level;
    } cases[] = {
        {Shaders(2, 0, 2, 0, 512), L"2.0", L"2.x", 3},
        {Shaders(2, 0, 2, 0, 511), L"2.0", L"2.0", 2},
        {Shaders(1, 1, 1, 4), L"1.1", L"1.4", 1},
        {Shaders(1, 1, 1, 1), L"1.1", L"1.1", 0},
        {Shaders(2, 0, 3, 0), L"2.0", L"3.0", 2},
        {Shaders(1, 1, 3, 0), L"1.1", L"3.0", 0},
        {Shaders(3, 0, 3, 0), L"3.0", L"3.0", 4},
        {Shaders(4, 0, 7, 9), L"0.0", L"0.0", 0},
        {Shaders(3, 0, 2, 0, 512), L"3.0", L"2.x", 3},
    };
    for (const auto& c : cases) {
        // All rows go through the same service, so each call must replace both strings and the
        // level left by the row before.
        EXPECT_TRUE(Level()->ApplyCaps(c.caps));
        EXPECT_EQ(Level()->GetVertexShaderVersionString(), c.vs);
        EXPECT_EQ(Level()->GetPixelShaderVersionString(), c.ps);
        EXPECT_EQ(Level()->GetLevel(), c.level) << c.vs << L" " << c.ps;
    }
}

TEST_F(LevelServiceTest, MissingBaseFeaturesGiveNoLevelWhateverTheShaders)
{
    // Each record lacks exactly one base feature and has the best shaders, so the -1 can only come
    // from that feature.
    GPUCaps oneUnit = Shaders(3, 0, 3, 0);
    oneUnit.MultitextureUnits = 1;
    GPUCaps noTargets = Shaders(3, 0, 3, 0);
    noTargets.RenderTargetSupport = false;
    GPUCaps noNpot = Shaders(3, 0, 3, 0);
    noNpot.NpotTextureSupport = false;
    for (const GPUCaps& caps : {oneUnit, noTargets, noNpot}) {
        // Without this, the line written for the first card would satisfy the check for the other
        // two.
        trace->Clear();
        EXPECT_FALSE(Level()->ApplyCaps(caps));
        EXPECT_EQ(Level()->GetLevel(), -1);
        EXPECT_TRUE(trace->Has(L"GPU Level : not supported GPU"));
    }
}

TEST_F(LevelServiceTest, OutcomeLineTellsFullSupport)
{
    EXPECT_TRUE(Level()->ApplyCaps(Shaders(3, 0, 3, 0)));
    EXPECT_TRUE(Level()->IsFullySupported());
    EXPECT_TRUE(trace->Has(L"GPU Level : 4"));

    GPUCaps noMinMax = Shaders(3, 0, 3, 0);
    // The missing blend operation costs the card its full support but not its level, which stays
    // 4. The outcome line then carries the words in place of the number.
    noMinMax.BlendMinMaxSupport = false;
    trace->Clear();
    EXPECT_TRUE(Level()->ApplyCaps(noMinMax));
    EXPECT_FALSE(Level()->IsFullySupported());
    EXPECT_EQ(Level()->GetLevel(), 4);
    EXPECT_TRUE(trace->Has(L"GPU Level : not fully supported GPU"));
}

TEST_F(LevelServiceTest, DumpListsEveryCapabilityOnceInRecordOrderWithoutYuvFlags)
{
    GPUCaps c = Shaders(3, 0, 3, 0, 512);
    // Switched on so that its absence from the expected lines shows that the flag is left out on
    // purpose, not because it is false.
    c.UyvyTextureSupport = true;
    c.VertexShaderConstantFloatCount = 256;
    Level()->ApplyCaps(c);
    // The order is that of the record, which is why each minor version comes before its major one.
    // A capability added to the dump needs its line here at the same place.
    const std::vector<std::wstring> expected = {
        L"*Dumping GPU capabilities*",
        L"   RenderTargetSupport=true",
        L"   TextureSizeMax=4096",
        L"   NpotTextureSupport=true",
        L"   VolumeTextureSupport=false",
        L"   MultitextureUnits=8",
        L"   MultitextureAddSupport=false",
        L"   MultitextureDot3Support=false",
        L"   BlendSubtractSupport=true",
        L"   BlendMinMaxSupport=true",
        L"   PixelShaderMinorVersion=0",
        L"   PixelShaderMajorVersion=3",
        L"   PixelShader20NumInstruction=512",
        L"   VertexShaderMinorVersion=0",
        L"   VertexShaderMajorVersion=3",
        L"   VertexShaderConstantBoolCount=0",
        L"   VertexShaderConstantFloatCount=256",
        L"   VertexShaderConstantIntCount=0",
        L"   PixelShaderConstantBoolCount=0",
        L"   PixelShaderConstantFloatCount=0",
        L"   PixelShaderConstantIntCount=0",
        L"GPU Level : 4",
    };
    // Compares the whole trace, so an extra, missing or repeated line fails, as does anything
    // logged before ApplyCaps.
    EXPECT_EQ(trace->Lines(), expected);
}

TEST_F(LevelServiceTest, VersionStringsOfOtherLengthsHaveNoLevel)
{
    // A version string has exactly three characters. A longer or empty one gives -1, which differs
    // from the 0 of a valid but low version such as 1.0.
    EXPECT_EQ(GPULevelService::VertexShaderVersionLevel(L"2.0a"), -1);
    EXPECT_EQ(GPULevelService::PixelShaderVersionLevel(L""), -1);
    EXPECT_EQ(GPULevelService::PixelShaderVersionLevel(L"1.3"), 1);
    EXPECT_EQ(GPULevelService::VertexShaderVersionLevel(L"1.0"), 0);
    EXPECT_EQ(GPULevelService::CombineLevels(3, 4), 3);
    // Combining is more than taking the smaller number: 3 and 4 give 3, but 4 and 7 give 0,
    // because 7 is not a level.
    EXPECT_EQ(GPULevelService::CombineLevels(4, 7), 0);
}

TEST_F(LevelServiceTest, ForcedLevelComesFromTheCommandLineAndKeepsFullSupport)
{
    // The number is read with its C prefix, so 0x3 is 3 and 010 is octal 8. Text without digits
    // gives 0, which forces level 0, while a missing option or value gives -1, which forces
    // nothing. A number after some other argument is ignored.
    const struct {
        std::vector<const wchar_t*> args;
        int forced;
    } cases[] = {
        {{L"pavo", L"-forcelevel", L"2"}, 2},
        {{L"pavo", L"-forcelevel", L"0x3"}, 3},
        {{L"pavo", L"-forcelevel", L"010"}, 8},
        {{L"pavo", L"-forcelevel", L"abc"}, 0},
        {{L"pavo", L"-forcelevel", L"-1"}, -1},
        {{L"pavo", L"-forcelevel"}, -1},
        {{L"pavo", L"project.xml", L"2"}, -1},
        {{L"pavo"}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GPULevelService::ForcedLevelFromArguments(static_cast<int>(c.args.size()), c.args.data()), c.forced);

    GPUCaps oneUnit = Shaders(3, 0, 3, 0);
    oneUnit.MultitextureUnits = 1;
    Level()->ApplyCaps(oneUnit);
    Level()->ForceLevel(-1);
    EXPECT_EQ(Level()->GetLevel(), -1);
    // Forcing replaces the level only. The card still lacks its second texture unit, so full
    // support stays false.
    Level()->ForceLevel(2);
    EXPECT_EQ(Level()->GetLevel(), 2);
    EXPECT_FALSE(Level()->IsFullySupported());
}

TEST_F(LevelServiceTest, ClampTextureSizeFloorsWithoutNonPowerOfTwoThenLimits)
{
    // A card without free sizes rounds down to a power of two: 720 becomes 512, while 1024 already
    // is one and stays. The card's limit applies in either case, and a side of 0 comes out as 1,
    // so a texture always has a size.
    const struct {
        bool npot;
        int max;
        int side;
        int clamped;
    } cases[] = {
        {false, 2048, 720, 512},
        {true, 2048, 720, 720},
        {true, 512, 720, 512},
        {false, 512, 720, 512},
        {false, 2048, 1024, 1024},
        {true, 2048, 4096, 2048},
        {false, 2048, 0, 1},
    };
    for (const auto& c : cases) {
        // The result of ApplyCaps is not checked because a card without free sizes gets no level.
        // Its capabilities are kept all the same, and the clamp works from them.
        Level()->ApplyCaps(Card(c.npot, c.max));
        EXPECT_EQ(Level()->ClampTextureSize(c.side), c.clamped) << c.npot << " " << c.max << " " << c.side;
    }
}

// The scale comes from the preferences file; the previews' sides are
// integers made from it, which a huge scale would leave undefined.
TEST_F(LevelServiceTest, PreviewScalesOutOfRangeAreClampedBeforeTheyMakeSizes)
{
    Level()->ApplyCaps(Card(true, 2048));
    struct Case {
        float scale, kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Finite scales are held between 0 and 16. NaN and both infinities fall back to 1 instead, so
    // minus infinity gives 1 where -1 gives 0.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{16.0f, 16.0f}, Case{16.5f, 16.0f}, Case{1e30f, 16.0f},
                          Case{-1.0f, 0.0f}, Case{nan, 1.0f}, Case{inf, 1.0f}, Case{-inf, 1.0f}}) {
        SCOPED_TRACE(c.scale);
        Prefs()->SetPreviewScale(c.scale);
        EXPECT_EQ(Prefs()->GetPreviewScale(), c.kept);
    }
    Prefs()->SetPreviewScale(16.0f);
    // INT_MAX * 16 does not fit an int, so the width has to be limited before it is converted. It
    // ends at the card's 2048, while the height is simply 10 * 16 = 160.
    EXPECT_EQ(Prefs()->GetPreviewSize(IntSize(INT_MAX, 10)), IntSize(2048, 160));
}

TEST_F(LevelServiceTest, EngineSizesAreClampedToTheCard)
{
    Level()->ApplyCaps(Card(true, 2048));
    // No size has been set yet, so this is the default.
    EXPECT_EQ(Prefs()->GetClampedEngineSize(), IntSize(800, 600));
    Prefs()->SetPreviewScale(0.5f);
    EXPECT_EQ(Prefs()->GetPreviewSize(IntSize(300, 200)), IntSize(150, 100));
    EXPECT_EQ(Prefs()->GetPreviewSize(IntSize(0, 0)), IntSize(1, 1));
    // Fractions are dropped: 150.5 becomes 150 and 1.5 becomes 1. An empty picture still gives a
    // preview of 1 by 1.
    EXPECT_EQ(Prefs()->GetPreviewSize(IntSize(301, 3)), IntSize(150, 1));

    Prefs()->SetEngineSize(IntSize(1024, 768));
    // Each side is limited on its own, so the proportions may change: 4000 is cut to the engine's
    // 1024 and 500 stays. ClampSize below looks at the card alone and allows 2048.
    EXPECT_EQ(Prefs()->ClampSizeToEngine(IntSize(4000, 500)), IntSize(1024, 500));
    EXPECT_EQ(Prefs()->ClampSize(IntSize(4000, 500)), IntSize(2048, 500));

    Level()->ApplyCaps(Card(false, 2048));
    // The engine size that was set is unchanged, but on this card 768 is rounded down to 512 when
    // it is read.
    EXPECT_EQ(Prefs()->GetClampedEngineSize(), IntSize(1024, 512));
    EXPECT_EQ(Prefs()->ClampSizeToEngine(IntSize(4000, 700)), IntSize(1024, 512));
}

// The render and loading threads read the sizes while the user-interface
// thread applies new preferences: each read is a size that was set, whole.
TEST_F(LevelServiceTest, EngineSizeAndPreviewScaleReadWholeWhileAnotherThreadSetsThem)
{
    // The card's limit lies above both sizes, so clamping cannot alter what the reader sees.
    Level()->ApplyCaps(Card(true, 4096));
    const IntSize small(640, 480), large(1920, 1080);
    constexpr int kRounds = 20000;
    // Made at boot, before the other threads start.
    GPUEnginePreferencesService* prefs = Prefs();
    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Size and scale are set by two separate calls, so a reader may meet the new size with
            // the old scale. Only each value by itself has to be whole.
            prefs->SetEngineSize(i % 2 ? small : large);
            prefs->SetPreviewScale(i % 2 ? 0.5f : 1.0f);
        }
    });
    int torn = 0;
    for (int i = 0; i < kRounds; ++i) {
        const IntSize engine = prefs->GetClampedEngineSize();
        const IntSize preview = prefs->GetPreviewSize(IntSize(200, 100));
        // The default 800 by 600 is allowed because the reader may run before the first write. A
        // mixture such as 640 by 1080 counts as torn.
        torn += (engine != small && engine != large && engine != IntSize(800, 600)) ? 1 : 0;
        torn += (preview != IntSize(100, 50) && preview != IntSize(200, 100)) ? 1 : 0;
    }
    // The writer uses locals of this test by reference, and destroying a thread that has not been
    // joined ends the program, so the join comes before anything that could leave the test.
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
