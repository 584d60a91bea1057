// The "Effect" module without drawing: its parameters and what they give
// the effect, its refusals, the GPU level it brings to a generator file,
// and the shipped generator files of the plane, shape and effect modules.
#include "tests/generators/GeneratorFileFixture.h"

#include "core/files/BitmapResourceService.h"
#include "effects/EffectLibrary.h"
#include "generators/modules/EffectModule.h"
#include "tests/support/PassThroughEffect.h"

#include <filesystem>

namespace {

// Gives each test an effect library holding a single effect, "Soft Glow", on top of the base
// fixture's generator files and trace.
struct EffectModuleTest : GeneratorFileFixture {
    void SetUp() override
    {
        GeneratorFileFixture::SetUp();
        DeleteSingleton<EffectLibrary>();
        // The library takes over the effect, so deleting the library in TearDown is enough.
        EffectLibrary::GetInstance()->AddEffect(new PassThroughEffect(L"Soft Glow"), L"Test");
    }
    void TearDown() override
    {
        // Both are singletons and would otherwise carry their contents into the next test.
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
        GeneratorFileFixture::TearDown();
    }
    // A processor given these parameters, each of which must be accepted.
    static std::unique_ptr<EffectModuleProcessor>
    Configured(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters)
    {
        auto processor = std::make_unique<EffectModuleProcessor>();
        // A refused parameter is reported as a failure but does not stop the loop, so the
        // processor comes back in either case.
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(processor->SetParameter(name, value)) << name;
        return processor;
    }
};

TEST_F(EffectModuleTest, EachParameterIsItsBaseValuePlusTheBassTimesItsInfluence)
{
    struct Case {
        const char* what;
        float bass;
        std::array<float, 4> expected;
    };
    // The fourth parameter has an influence but no base value, so its base counts as 0: with bass
    // 0.6 it gives 0 + 0.6 x -1 = -0.6. The third gives 0.9 + 0.6 x 2 = 2.1, which shows that
    // results are not held to 0..1.
    auto influenced = Configured({{L"param1", L"0.2"},
                                  {L"param1_bass_influence", L"0.5"},
                                  {L"param2", L"-3"},
                                  {L"param3", L"0.9"},
                                  {L"param3_bass_influence", L"2"},
                                  {L"param4_bass_influence", L"-1"}});
    const Case cases[] = {
        {"silence", 0.0f, {0.2f, -3.0f, 0.9f, 0.0f}},
        {"0.2 + 0.6 x 0.5; outside 0..1 unchanged", 0.6f, {0.5f, -3.0f, 2.1f, -0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<float, 4> got = influenced->ComputeParameters(c.bass);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(got[k], c.expected[k]) << "parameter " << k + 1;
    }

    // Without an influence the bass adds exactly 0, so the values are compared exactly, even for a
    // bass of 7.
    auto steady = Configured({{L"param1", L"0.1"}, {L"param2", L"0.2"}, {L"param3", L"0.3"}, {L"param4", L"0.4"}});
    for (float bass : {0.0f, 0.5f, 1.0f, 7.0f})
        EXPECT_EQ(steady->ComputeParameters(bass), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f})) << bass;
}

// The whole name has to match, case included, with a number from 1 to 4 and either nothing or
// "_bass_influence" after it. A value that is not a number does not cause a refusal.
TEST_F(EffectModuleTest, ParameterNamesAndTheirAnswers)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool accepted;
    };
    const Case cases[] = {
        {L"name", L"Soft Glow", true},
        {L"texture", L"nowhere", true}, // only Start fails then
        {L"param4", L"not a number", true},
        {L"param2_bass_influence", L"x", true},
        {L"param0", L"1", false},
        {L"param5", L"1", false},
        {L"Param1", L"1", false},
        {L"param1_bass", L"1", false},
        {L"param1_bass_influence2", L"1", false},
        {L"size", L"1", false},
    };
    for (const Case& c : cases) {
        EffectModuleProcessor processor;
        EXPECT_EQ(processor.SetParameter(c.name, c.value), c.accepted) << c.name;
    }
    // Refusing an unknown parameter name is silent, unlike refusing an unknown effect name, which
    // leaves a log line.
    EXPECT_TRUE(trace->Lines().empty());
}

// Effect names are compared exactly: a different case or one trailing space makes the name
// unknown.
TEST_F(EffectModuleTest, AnEffectNameTheLibraryDoesNotKnowIsRefusedWithItsLogLine)
{
    for (const wchar_t* name : {L"Unknown Effect", L"soft glow", L"Soft Glow "}) {
        // Emptied for each name, so that the comparison below sees the line of this refusal alone.
        trace->Clear();
        EffectModuleProcessor processor;
        EXPECT_FALSE(processor.SetParameter(L"name", name)) << name;
        EXPECT_EQ(trace->LogLines(),
                  std::vector<std::wstring>{L"GENERATORS: EffectModuleProcessor could not find effect: " +
                                            std::wstring(name)});
    }
    // A file that names it is refused.
    Write("unknown.xml", "<Generator name='Unknown'><Passes><pass module='Effect'>"
                         "<parameter exp='name=Nothing Here'/></pass></Passes></Generator>");
    // One refused parameter is enough for the whole file to give no generator.
    EXPECT_EQ(Read("unknown.xml"), nullptr);
}

// The first processor has its effect but no texture, the bare one has neither. A failed Start must
// not leave a processor behind.
TEST_F(EffectModuleTest, WithoutATextureOrAnEffectTheModuleCannotStart)
{
    auto withoutTexture = Configured({{L"name", L"Soft Glow"}});
    EXPECT_FALSE(withoutTexture->Start(0.0));
    EXPECT_EQ(withoutTexture->GetProcessor(), nullptr);
    EffectModuleProcessor bare;
    EXPECT_FALSE(bare.Start(0.0));
}

// The level shows in two ways: the generator read from the file asks for level 2, and a library
// loaded at level 1 leaves that generator out.
TEST_F(EffectModuleTest, AFileWithAnEffectPassNeedsLevelTwo)
{
    Write("glow.xml", "<Generator name='Glow'><Textures><render_target name='pic'/></Textures><Passes>"
                      "<pass module='Effect'><parameter exp='texture=pic'/><parameter exp='name=Soft Glow'/>"
                      "<parameter exp='param1=0.5'/></pass></Passes></Generator>");
    std::unique_ptr<Generator> glow = Read("glow.xml");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetRequiredLevel(), 2);
    // The real module, not the fixture's stand-in of the same name, read it.
    EXPECT_TRUE(effectScript.parameters.empty());

    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        // The generator and module libraries are singletons, so they are deleted for each level to
        // make Load start afresh under the level forced below.
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        // The level has to be forced before Load, which is where generators that need more are
        // left out.
        GPULevelService::GetInstance()->ForceLevel(level);
        GeneratorLibrary* fresh = GeneratorLibrary::GetInstance();
        // Load succeeds at both levels: a generator left out for its level is no error, and the
        // empty trace at the end shows that nothing is logged for it either.
        EXPECT_TRUE(fresh->Load());
        EXPECT_EQ(fresh->FindGenerator(L"Glow") != nullptr, level == 2);
    }
    EXPECT_TRUE(trace->Lines().empty());
}

TEST_F(EffectModuleTest, TheShippedFilesOfThePlaneShapeAndEffectModulesLoadWithoutALogLine)
{
    // The shipped files name built-in effects, which the fixture's library with only "Soft Glow"
    // does not hold, so a new library is filled with them.
    DeleteSingleton<EffectLibrary>();
    AddBuiltInEffectsToLibrary(EffectLibrary::GetInstance());
    // Stops the test here if the built-in effects are missing; otherwise each file below would
    // fail for that reason and hide the cause.
    ASSERT_NE(EffectLibrary::GetInstance()->FindEffect(L"Motion Blur"), nullptr);
    // The relative path is resolved against the working directory, so the test has to run from the
    // directory that holds res/GENFiles.
    Path::SetAlias(L"gen", std::filesystem::absolute("res/GENFiles").wstring());
    // Drops what the set-up may have logged, so that the last check speaks for the reading of the
    // files alone.
    trace->Clear();
    for (const char* file : {"blurred_splinters.xml", "flying_canvas.xml", "shard_storm.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_NE(Read(file), nullptr);
    }
    EXPECT_TRUE(trace->Lines().empty());
}

} // namespace
