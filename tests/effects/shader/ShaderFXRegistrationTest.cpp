// Shader effects filed after the built-ins: in the order their files are
// read, each under its own category, and one named like an effect already
// filed taking its name over (at the end of the list) only when it needs a
// higher level.
#include "tests/effects/LibraryFixture.h"

#include "effects/shader/ShaderFXEffect.h"
#include "effects/shader/ShaderFXList.h"
#include "tests/support/ResourceTestSupport.h"

#include <filesystem>

namespace {

struct ShaderFXRegistrationTest : LibraryFixture {
    void SetUp() override
    {
        LibraryFixture::SetUp();
        std::filesystem::create_directories(dir.File("fx"));
        Path::SetAlias(L"fx", dir.WideFile("fx"));
    }
    void TearDown() override
    {
        ShaderFXList::Clear();
        LibraryFixture::TearDown();
    }
    // An effect file of one pass; with a profile the pass has a pixel
    // shader of it (which sets the effect's level), without one no shader.
    void WriteEffect(const std::string& file, const std::string& attributes, const std::string& profile)
    {
        std::string shaders, pass = "<pass/>";
        if (!profile.empty()) {
            shaders = "<shaders><pixel_shader name='p'><HLSL_code profile='" + profile +
                      "'><![CDATA[float4 main() : COLOR0 { return 1; }]]></HLSL_code></pixel_shader></shaders>";
            pass = "<pass pixel_shader='p'/>";
        }
        WriteBytes(dir.File("fx/" + file), TextBytes("<?xml version='1.0'?>\n<shader_fx " + attributes + ">" +
                                                     shaders + "<passes>" + pass + "</passes></shader_fx>\n"));
    }
    static std::wstring IdOf(const wchar_t* name)
    {
        const auto* effect = dynamic_cast<ShaderFXEffect*>(Library()->FindEffect(name));
        return effect ? FourCCToString(effect->GetId()) : L"built-in";
    }
};

TEST_F(ShaderFXRegistrationTest, ShaderEffectsFollowTheBuiltInsAndReplaceOnlyWithAHigherLevel)
{
    // At level 4 the built-ins need 0, Contrast 2; the profiles give 2
    // (ps_2_0), 1 (ps_1_3), 0 (ps_1_1) and 4 (ps_3_0).
    Level()->ForceLevel(4);
    WriteEffect("a_glow.xml", "id='GLW1' name='Glow' category='Samples'", "ps_2_0");
    WriteEffect("b_mirror.xml", "id='MIR1' name='Mirror' category='Samples'", "ps_1_3");
    WriteEffect("c_contrast.xml", "id='CON1' name='Contrast' category='Refused'", "ps_2_0");
    WriteEffect("d_invert.xml", "id='INV1' name='Invert' category='Samples'", "");
    WriteEffect("e_glow.xml", "id='GLW2' name='Glow' category='Later'", "ps_3_0");
    WriteEffect("f_tint.xml", "id='TNT1' name='Tint' category='Samples'", "ps_1_1");

    AddBuiltInEffectsToLibrary(Library());
    EXPECT_EQ(AddShaderFXEffectsToLibrary(Library()), 0);

    EXPECT_EQ(EffectNames(), (std::vector<std::wstring>{
                                 L"Motion Blur", L"Invert", L"Strips", L"RGB Cycle", L"Stroboscope", L"Tiling",
                                 L"Twirl Feedback", L"RotoZoom", L"Kaleido", L"Split Scrolling", L"Irisation",
                                 L"EarthQuake", L"Larsen", L"Comic", L"Contrast", L"Mirror", L"Glow", L"Tint"}));
    // An equal level (Contrast) or a lower one (Invert) leaves the built-in.
    EXPECT_EQ(IdOf(L"Contrast"), L"built-in");
    EXPECT_EQ(IdOf(L"Invert"), L"built-in");
    EXPECT_EQ(IdOf(L"Mirror"), L"MIR1");
    EXPECT_EQ(IdOf(L"Glow"), L"GLW2") << "the later file needs a higher level than the earlier one";
    EXPECT_EQ(IdOf(L"Tint"), L"TNT1");
    EXPECT_STREQ(Library()->FindEffect(L"Glow")->GetCategory()->GetName(), L"Later");
    // A refused effect's category stays, in the order the files named them.
    EXPECT_EQ(CategoryNames(), (std::vector<std::wstring>{L"Blur", L"Color", L"Artistic", L"Split", L"3D", L"Samples",
                                                          L"Refused", L"Later"}));
    // The library owns them now, refused ones deleted: the list keeps none.
    EXPECT_EQ(ShaderFXList::GetCount(), 0);
    EXPECT_EQ(ShaderFXList::GetCategoryCount(), 3);
}

TEST_F(ShaderFXRegistrationTest, TheShippedSamplesFollowTheSixteenBuiltIns)
{
    Level()->ForceLevel(4);
    const std::filesystem::path folder = std::filesystem::absolute("res/FXFiles");
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "run from the repository root";
    Path::SetAlias(L"fx", folder.wstring());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".xml";

    AddBuiltInEffectsToLibrary(Library());
    EXPECT_EQ(AddShaderFXEffectsToLibrary(Library()), 0);

    const std::vector<std::wstring> names = EffectNames();
    ASSERT_EQ(names.size(), std::size_t(16 + files));
    EXPECT_EQ(names[15], L"Contrast");
    for (std::size_t i = 16; i < names.size(); ++i)
        EXPECT_NE(dynamic_cast<ShaderFXEffect*>(Library()->FindEffect(names[i].c_str())), nullptr)
            << wxString(names[i]).utf8_str();
}

TEST_F(ShaderFXRegistrationTest, WithoutALibraryNothingIsRead)
{
    WriteEffect("a_glow.xml", "id='GLW1' name='Glow' category='Samples'", "");
    trace->Clear();
    EXPECT_EQ(AddShaderFXEffectsToLibrary(nullptr), -1);
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{});
    EXPECT_EQ(ShaderFXList::GetCount(), 0);
}

} // namespace
