// A shader effect's GPU set-up on Mesa's software GL: each shader its passes
// name compiles once, each pass gets its program, failures say why, and a
// release leaves the effect ready for another renderer. Also the sample
// effects shipped in res/FXFiles, each loaded, set up, its animation shapes
// made drawable, and checked for names the readers would silently ignore.
#include "tests/effects/shader/ShaderFXFixture.h"

#include "tests/support/GpuObjectsFixture.h"

#include "core/files/Dir.h"
#include "core/files/VexWxResourcesService.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/shaders/Shader.h"
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

// Turns each corner by the matrix WorldViewProj and hands the texture coordinate on unchanged. It
// is a valid vs_2_0 shader with the entry point main, so a set-up that names it has to succeed.
const wchar_t kVertexShader[] = LR"(
float4x4 WorldViewProj;
struct Corner { float4 position : POSITION; float2 uv : TEXCOORD0; };
Corner main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    Corner c;
    c.position = mul(WorldViewProj, position);
    c.uv = uv;
    return c;
}
)";

// Reads the texture at sampler register s0 and returns it with red and blue exchanged. Like the
// vertex shader it is valid code, so where a test expects a failure the cause lies elsewhere.
const wchar_t kPixelShader[] = LR"(
sampler2D picture : register(s0);
float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(picture, uv).bgra; }
)";

// Builds one shader element for the effect text. The code stands in a CDATA section, so HLSL may
// hold characters such as < and & unescaped, but it must not contain the closing mark of such a
// section. Name and profile stand between single quotes and must not contain one.
std::wstring Shader(const wchar_t* element, const wchar_t* name, const wchar_t* profile, const std::wstring& code)
{
    return std::wstring(L"<") + element + L" name='" + name + L"'><HLSL_code profile='" + profile + L"'><![CDATA[" +
           code + L"]]></HLSL_code></" + element + L">";
}

// Wraps shader and pass elements into a whole effect. The name "Set Up" given here returns in the
// trace lines the tests compare word for word, so changing it means changing those too.
std::wstring Effect(const std::wstring& shaders, const std::wstring& passes)
{
    return L"<shader_fx id='GLFX' name='Set Up' category='Tests'><shaders>" + shaders + L"</shaders><passes>" +
           passes + L"</passes></shader_fx>";
}

struct ShaderFXSetUpTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // renderer without checking it again.
        ASSERT_NE(MakeRenderer(), nullptr);
    }
    std::unique_ptr<ShaderFXEffect> Read(const std::wstring& text)
    {
        // The check is an EXPECT because GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns one. Callers therefore repeat the null check
        // with ASSERT_NE before they use the effect.
        std::unique_ptr<ShaderFXEffect> effect = ReadShaderFXText(text);
        EXPECT_NE(effect, nullptr);
        return effect;
    }
};

TEST_F(ShaderFXSetUpTest, SharedShaderCompilesOnceAndEachPassGetsItsProgram)
{
    // Four passes cover the four combinations: both shaders, pixel only, vertex only and none. The
    // third shader is text that cannot compile, so the set-up can succeed only if shaders that no
    // pass names are left alone.
    auto effect = Read(Effect(Shader(L"vertex_shader", L"turn", L"vs_2_0", kVertexShader) +
                                  Shader(L"pixel_shader", L"swap", L"ps_2_0", kPixelShader) +
                                  Shader(L"pixel_shader", L"unused", L"ps_2_0", L"this is no shader"),
                              L"<pass vertex_shader='turn' pixel_shader='swap'/><pass pixel_shader='swap'/>"
                              L"<pass vertex_shader='turn'/><pass/>"));
    ASSERT_NE(effect, nullptr);
    // Drops the lines written while the effect was read, so that the comparison below sees the
    // set-up alone.
    trace->Clear();
    ASSERT_TRUE(effect->CreateGPUResources(renderer.get()));
    // One line for each pass, in pass order, and nothing else: a compiler message would make the
    // lists differ.
    EXPECT_EQ(trace->LogLines(), (std::vector<std::wstring>{
                                     L"Preparing effect \"Set Up\", pass 0", L"Preparing effect \"Set Up\", pass 1",
                                     L"Preparing effect \"Set Up\", pass 2", L"Preparing effect \"Set Up\", pass 3"}));
    EXPECT_EQ(effect->GetRenderer(), renderer.get());

    const FXShader* turn = effect->Shaders().FindShader(L"turn");
    const FXShader* swap = effect->Shaders().FindShader(L"swap");
    // Fatal checks, since the shaders' compiled objects are used through these pointers further
    // down.
    ASSERT_NE(turn->GetVertexShader(), nullptr);
    ASSERT_NE(swap->GetPixelShader(), nullptr);
    EXPECT_EQ(effect->Shaders().FindShader(L"unused")->GetCompiled(), nullptr) << "no pass names it";

    struct Expected {
        GPU::VertexShader* vertex;
        GPU::PixelShader* pixel;
    };
    // One row for each of passes 0 to 2. The same pointer standing in two rows is what shows that
    // a shader is shared and not compiled again for the second pass.
    const Expected expected[] = {{turn->GetVertexShader(), swap->GetPixelShader()},
                                 {nullptr, swap->GetPixelShader()},
                                 {turn->GetVertexShader(), nullptr}};
    // Stops before pass 3, which has no shaders and is checked on its own after the loop.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GPU::ShaderProgramHLSL* program = effect->GetProgram(i);
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->errorFlag);
        EXPECT_EQ(program->GetVertexShader(), expected[i].vertex);
        EXPECT_EQ(program->GetPixelShader(), expected[i].pixel);
    }
    EXPECT_EQ(effect->GetProgram(3), nullptr) << "a pass without shaders gets no program";
    // Passes 0 and 1 name this shader and pass 2 does not, which gives 2. The effect's own entry
    // for the shader adds nothing to the count.
    EXPECT_EQ(swap->GetCompiled()->GetAcquisitionCount(), 2u) << "both programs hold the one pixel shader";

    // A copy shares the compiled shaders; its end frees none of them.
    {
        ShaderFXEffect copy(*effect);
        EXPECT_EQ(copy.Shaders().FindShader(L"swap")->GetCompiled(), swap->GetCompiled());
        // Programs are not copied along with the shaders: a copy has none until its own set-up.
        EXPECT_EQ(copy.GetProgram(0), nullptr);
    }
    // Still 2 after the copy has gone. A lower count would mean that the copy had given up a hold
    // belonging to the original's programs.
    EXPECT_EQ(swap->GetCompiled()->GetAcquisitionCount(), 2u);

    // The release clears programs, compiled shaders and renderer, but the shader entries
    // themselves stay, so the pointers turn and swap can still be asked afterwards.
    effect->ReleaseGPUResources();
    EXPECT_EQ(effect->GetProgram(0), nullptr);
    EXPECT_EQ(turn->GetCompiled(), nullptr);
    EXPECT_EQ(swap->GetCompiled(), nullptr);
    EXPECT_EQ(effect->GetRenderer(), nullptr);
}

// Each case pairs a pass 0 that works with a pass 1 that fails, so one run shows both the reason
// given and what is left of the earlier pass.
TEST_F(ShaderFXSetUpTest, FailuresStopTheSetUpWithTheirReasonAndKeepWhatWasMadeUntilRelease)
{
    const std::wstring good = Shader(L"pixel_shader", L"swap", L"ps_2_0", kPixelShader);
    // The parameter list is never closed, so this is a syntax error.
    const std::wstring broken = Shader(L"pixel_shader", L"broken", L"ps_2_0", L"float4 main( : COLOR0 { return 1; }");
    // This one parses, but q is declared nowhere, so the compiler refuses it for its meaning and
    // not its syntax.
    const std::wstring brokenVertex =
        Shader(L"vertex_shader", L"bent", L"vs_2_0", L"float4 main(float4 p : POSITION) : POSITION { return q; }");
    struct Case {
        const char* what;
        std::wstring text;
        // Also decides how many lines are expected: with a name the compiler's messages are added,
        // six lines in all; with null there are three, the two passes and the reason.
        const wchar_t* compiled;  // the shader the compiler refuses, or null
        std::wstring last;        // the set-up's last line
    };
    const Case cases[] = {
        {"pixel shader", Effect(good + broken, L"<pass pixel_shader='swap'/><pass pixel_shader='broken'/>"),
         L"broken", L"Error compiling pixel shader, effect \"Set Up\", shader \"broken\""},
        {"vertex shader",
         Effect(good + brokenVertex, L"<pass pixel_shader='swap'/><pass vertex_shader='bent' pixel_shader='swap'/>"),
         L"bent", L"Error compiling vertex shader, effect \"Set Up\", shader \"bent\""},
        // The file format lets a pass name a shader of either kind for either
        // stage; no program can be built from a pixel shader as vertex shader.
        {"pixel shader as vertex shader", Effect(good, L"<pass pixel_shader='swap'/><pass vertex_shader='swap'/>"),
         nullptr, L"In pass 1 of effect \"Set Up\", \"swap\" is not a vertex shader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto effect = Read(c.text);
        ASSERT_NE(effect, nullptr);
        trace->Clear();
        // The set-up reports failure by its return value; the reason is found only in the trace.
        EXPECT_FALSE(effect->CreateGPUResources(renderer.get()));
        const std::vector<std::wstring> lines = trace->LogLines();
        // Pass 1 is announced before its shaders are looked at, so its line appears although the
        // pass fails.
        std::vector<std::wstring> expected = {L"Preparing effect \"Set Up\", pass 0",
                                              L"Preparing effect \"Set Up\", pass 1"};
        if (c.compiled) {
            expected.push_back(L"Error compiling shader: " + std::wstring(c.compiled) + L", Compilation message:");
            ASSERT_GE(lines.size(), 4u);
            EXPECT_EQ(lines[3].rfind(L"  ", 0), 0u) << "the compiler's text, two blanks first";
            EXPECT_NE(lines[3].find(L"error"), std::wstring::npos) << wxString(lines[3]).utf8_str();
            // The compiler's wording is not fixed by the test, so the line is taken from the
            // actual output. The checks above have tested its indent and that it speaks of an
            // error.
            expected.push_back(lines[3]);
        }
        expected.push_back(c.last);
        // Then the compiler's text again, under the effect's line.
        if (c.compiled) {
            // The comma matters: it picks out "Error compiling pixel shader, effect" from the
            // vertex shader's line, which has no such text.
            const bool pixel = c.last.find(L"pixel shader,") != std::wstring::npos;
            // substr(2) takes off the two blanks of the indent. The line for a pixel shader ends
            // in one more blank and that for a vertex shader does not, so the expected text
            // follows the kind.
            expected.push_back(L" -> Error: " + lines[3].substr(2) + (pixel ? L" " : L""));
        }
        EXPECT_EQ(lines, expected);

        // Pass 0 was set up before the failure and stays so until release.
        ASSERT_NE(effect->GetProgram(0), nullptr);
        EXPECT_NE(effect->Shaders().FindShader(L"swap")->GetCompiled(), nullptr);
        // Release has to work after a set-up that stopped half way too, and take back what pass 0
        // had made.
        effect->ReleaseGPUResources();
        EXPECT_EQ(effect->GetProgram(0), nullptr);
        EXPECT_EQ(effect->Shaders().FindShader(L"swap")->GetCompiled(), nullptr);
    }
}

// A compiled shader belongs to the renderer it was made with, so moving an effect to another one
// takes a release and a new set-up, in that order.
TEST_F(ShaderFXSetUpTest, ReleasedEffectSetsUpAgainOnAnotherRenderer)
{
    auto effect = Read(Effect(Shader(L"pixel_shader", L"swap", L"ps_2_0", kPixelShader), L"<pass pixel_shader='swap'/>"));
    ASSERT_NE(effect, nullptr);
    GPU::Renderer* first = renderer.get();
    ASSERT_TRUE(effect->CreateGPUResources(first));
    EXPECT_EQ(effect->GetProgram(0)->GetPixelShader()->GetRenderer(), first);
    // Comes before the second renderer is made, so that the effect holds nothing of the first by
    // then.
    effect->ReleaseGPUResources();

    GPU::Renderer* second = MakeRenderer();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(effect->CreateGPUResources(second));
    ASSERT_NE(effect->GetProgram(0), nullptr);
    EXPECT_FALSE(effect->GetProgram(0)->errorFlag);
    // Shows that the shader was compiled anew for the second renderer and not kept from the first.
    EXPECT_EQ(effect->GetProgram(0)->GetPixelShader()->GetRenderer(), second);
    effect->ReleaseGPUResources();

    // Built directly, an effect has no passes: nothing to make.
    ShaderFXEffect empty(MakeFourCC("EMPT"), L"Empty", L"Tests");
    trace->Clear();
    EXPECT_TRUE(empty.CreateGPUResources(second));
    // The renderer is recorded even when there was no pass to prepare.
    EXPECT_EQ(empty.GetRenderer(), second);
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{});
}

// The element and attribute names the readers take; anything else in a
// sample would be ignored without a word.
const std::map<std::wstring, std::set<std::wstring>>& KnownAttributes()
{
    // A function-local static, so every call returns the same map. ExpectKnownNames compares
    // find() from one call with end() from another, which is valid only within one container. An
    // empty set means an element that takes no attributes; an element missing here counts as
    // unknown. Names must match in case too, as in ZEnable beside cullmode.
    static const std::map<std::wstring, std::set<std::wstring>> known = {
        {L"shader_fx", {L"id", L"name", L"category"}},
        {L"variables", {}},
        {L"ui_variable",
         {L"display_name", L"variable_name", L"type", L"default", L"range", L"unit", L"increment_min",
          L"increment_max", L"increase_filter_level", L"decrease_filter_level", L"enumeration"}},
        {L"shapes", {}},
        {L"preset_shape", {L"name", L"type", L"size", L"resolution"}},
        {L"animation_shape",
         {L"name", L"control_mode", L"bpm_sync", L"speed", L"position", L"fade_in", L"fade_out"}},
        {L"Animation", {L"LoopMode", L"UsePrivateRT"}},
        {L"Items", {}},
        {L"Item", {L"name", L"type"}},
        {L"Sequence", {}},
        {L"Cue", {L"length", L"beatLength", L"interpolate", L"clear"}},
        {L"textures", {}},
        {L"render_target", {L"name", L"size", L"double_buffered", L"private"}},
        {L"picture", {L"name", L"file", L"type", L"size"}},
        {L"samplers", {}},
        {L"sampler", {L"name", L"texture", L"type", L"AddressU", L"AddressV", L"AddressW", L"MinFilter", L"MagFilter"}},
        {L"shaders", {}},
        {L"vertex_shader", {L"name"}},
        {L"pixel_shader", {L"name"}},
        {L"HLSL_code", {L"profile"}},
        {L"passes", {}},
        {L"pass",
         {L"vertex_shader", L"pixel_shader", L"texture_sampler_0", L"texture_sampler_1", L"texture_sampler_2",
          L"texture_sampler_3", L"texture_sampler_4", L"texture_sampler_5", L"texture_sampler_6",
          L"texture_sampler_7", L"render_target", L"shape", L"ZEnable", L"cullmode", L"fillmode",
          L"alpha_blend_enable", L"blending_op", L"src_blend", L"dst_blend", L"fov", L"aspect_ratio", L"zmin",
          L"zmax", L"view_point", L"condition", L"ResetZBuffer", L"ResetColorBuffer", L"perspective"}},
    };
    return known;
}

// Where each element may stand.
const std::map<std::wstring, std::wstring>& KnownParents()
{
    // Two elements of the other table are left out on purpose: shader_fx is the root, and
    // HLSL_code may stand in either kind of shader, which one entry cannot express. A new element
    // needs an entry in both tables, or its place goes unchecked.
    static const std::map<std::wstring, std::wstring> parents = {
        {L"variables", L"shader_fx"},   {L"ui_variable", L"variables"},  {L"shapes", L"shader_fx"},
        {L"preset_shape", L"shapes"},   {L"animation_shape", L"shapes"}, {L"Animation", L"animation_shape"},
        {L"Items", L"Animation"},       {L"Item", L"Items"},             {L"Sequence", L"Animation"},
        {L"Cue", L"Sequence"},          {L"textures", L"shader_fx"},     {L"render_target", L"textures"},
        {L"picture", L"textures"},      {L"samplers", L"shader_fx"},     {L"sampler", L"samplers"},
        {L"shaders", L"shader_fx"},     {L"vertex_shader", L"shaders"},  {L"pixel_shader", L"shaders"},
        {L"passes", L"shader_fx"},      {L"pass", L"passes"},
    };
    return parents;
}

// Checks one element and then calls itself for its children, passing its own name down as their
// parent. It returns void because it uses a fatal check.
void ExpectKnownNames(const XmlElement* element, const std::wstring& parent)
{
    const std::wstring name(element->ValueText());
    // Each level of the recursion adds its name, so a failure message lists the elements from the
    // root down to the one at fault.
    SCOPED_TRACE(name);
    const auto attributes = KnownAttributes().find(name);
    // Leaves only this call: the children of an unknown element are not looked at, but its
    // siblings still are.
    ASSERT_NE(attributes, KnownAttributes().end()) << "unknown element";
    const auto where = KnownParents().find(name);
    if (name == L"HLSL_code") {
        EXPECT_TRUE(parent == L"vertex_shader" || parent == L"pixel_shader") << wxString(parent).utf8_str();
    } else if (where != KnownParents().end()) {
        EXPECT_EQ(where->second, parent);
    }
    // A non-fatal check, so that one run reports all unknown attributes of an element.
    for (const XmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        EXPECT_EQ(attributes->second.count(a->Name()), 1u) << "unknown attribute " << wxString(a->Name()).utf8_str();
    for (const XmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        ExpectKnownNames(child, name);
}

struct SampleEffectsTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        VexWxResourcesService::Install();
    }
    void TearDown() override
    {
        // Clear only empties the list, so the effects are deleted first, while the list can still
        // reach them. The services go afterwards, in the reverse of the order they were installed,
        // and the GPU fixture last.
        for (int i = 0; i < ShaderFXList::GetCount(); ++i)
            delete ShaderFXList::Get(i);
        ShaderFXList::Clear();
        DeleteSingleton<BitmapResourceService>();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        GpuObjectsFixture::TearDown();
    }
};

TEST_F(SampleEffectsTest, EverySampleLoadsSetsUpAndUsesOnlyKnownNames)
{
    const std::filesystem::path folder = std::filesystem::absolute("res/FXFiles");
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "run from the repository root";
    // Load takes its files from the fx alias, so the alias must be set first.
    Path::SetAlias(L"fx", folder.wstring());
    ShaderFXList::Load();
    // Kept as a copy, because the loop below clears the trace for each effect and the loading
    // messages would be lost.
    const std::vector<std::wstring> report = trace->LogLines();
    ASSERT_NE(MakeRenderer(), nullptr);

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    // Without this an empty folder would pass, as none of the loops would run.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(ShaderFXList::GetCount(), int(files.size())) << "every sample is listed, each with an id of its own";

    for (int i = 0; i < ShaderFXList::GetCount(); ++i) {
        ShaderFXEffect* effect = ShaderFXList::Get(i);
        SCOPED_TRACE(wxString(effect->GetName()).utf8_str());
        EXPECT_NE(std::find(report.begin(), report.end(),
                            L" -> Effect " + std::wstring(effect->GetName()) + L" loaded successfully"),
                  report.end());
        trace->Clear();
        EXPECT_TRUE(effect->CreateGPUResources(renderer.get()));
        // Only the lines announcing passes may appear, so a compiler message fails the test and is
        // printed with it.
        for (const std::wstring& line : trace->LogLines())
            EXPECT_EQ(line.rfind(L"Preparing effect", 0), 0u) << wxString(line).utf8_str();
        // Every animation shape can make the object its passes draw.
        for (int k = 0; k < effect->Shapes().GetCount(); ++k) {
            FXShape* shape = effect->Shapes().Get(k);
            // Preset shapes are passed over; only animation shapes are asked for an object here.
            if (shape->GetKind() == FXShape::Animation) {
                EXPECT_NE(shape->Clone()->CreateGraphicalObject(renderer.get(), nullptr, IntSize()), nullptr)
                    << wxString(shape->name).utf8_str();
            }
        }
        effect->ReleaseGPUResources();
    }

    // Reads the files a second time as plain XML, since a loaded effect no longer shows which
    // names were ignored.
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        XmlDocument document;
        ASSERT_TRUE(document.LoadFile(file.wstring().c_str())) << document.ErrorDesc();
        const XmlElement* root = document.FirstChildElement(L"shader_fx");
        ASSERT_NE(root, nullptr);
        // The root has no parent. The empty name is never compared, because shader_fx has no entry
        // in KnownParents.
        ExpectKnownNames(root, L"");
    }
}

} // namespace
