// Reading shader-effect files: every attribute's refusal with its exact log
// line, the cross-reference checks in their order, the limits of the lists
// and names, and what an accepted file holds.
#include "tests/effects/shader/ShaderFXFixture.h"

namespace {

// Adds nothing to ShaderFXFixture; it gives these tests a suite name of their own. Members used
// below without a declaration, such as dir and trace, are inherited.
struct ShaderFXReaderTest : ShaderFXFixture {};

// Each row holds a label, a document and the log lines expected of it; an empty list means the
// file is accepted in silence. The row with neither id nor name expects the id line alone, so the
// reader checks id first and stops at the first fault. A missing passes element is refused, while
// one that is there but holds no pass is accepted.
TEST_F(ShaderFXReaderTest, EffectAttributesAndPassesAreRequired)
{
    // The attribute rows share this valid pass, so the effect's own attributes are the one thing
    // wrong with them. The rows about passes do the reverse and leave the attributes at Fx's
    // defaults.
    const std::wstring pass = OnePass();
    // An id must have exactly four characters. Three and five are refused with the same line as an
    // absent id, so the message does not tell a wrong length from a missing attribute.
    ExpectAll({
        {"no id", Fx(pass, L"name='A' category='B'"), {L"Effect \"id\" is not defined"}},
        {"id of three", Fx(pass, L"id='ABC' name='A' category='B'"), {L"Effect \"id\" is not defined"}},
        {"id of five", Fx(pass, L"id='ABCDE' name='A' category='B'"), {L"Effect \"id\" is not defined"}},
        {"no name", Fx(pass, L"id='ABCD' category='B'"), {L"Effect \"name\" is not defined"}},
        {"no category", Fx(pass, L"id='ABCD' name='A'"), {L"Effect \"category\" is not defined"}},
        {"first of two", Fx(pass, L"category='B'"), {L"Effect \"id\" is not defined"}},
        {"no passes", Fx(L""), {L"No pass definition found. You must define at least one pass."}},
        {"empty passes", Fx(L"<passes/>"), {}},
        {"passes without pass", Fx(L"<passes><other/></passes>"), {}},
    });
}

// Covers the required names, the reserved names and the syntax of each optional attribute of a
// variable. Messages about a bad value quote the attribute's text as it was written, so the
// expected lines repeat it unchanged.
TEST_F(ShaderFXReaderTest, VariableAttributesAreChecked)
{
    // Wraps the attributes in a single ui_variable and adds a valid pass, so a refusal can come
    // only from the variable.
    auto var = [](const std::wstring& attributes) {
        return Fx(L"<variables><ui_variable " + attributes + L"/></variables>" + OnePass());
    };
    // The trailing space matters: rows append their own attribute straight after it, and XML needs
    // white space between attributes.
    const std::wstring named = L"display_name='Level' variable_name='level' ";
    // Numbers must be finite, so nan and inf are refused although common number parsers take them.
    // A range needs two numbers that differ. An enumeration is judged as a whole: in 'Low=0,High'
    // the good first pair does not save the entry. Its values are stricter than ordinary floats,
    // since 1e3 is refused.
    ExpectAll({
        {"no display name", var(L"variable_name='v'"), {L"Variable display name is not defined (\"display_name\")."}},
        {"no variable name", var(L"display_name='D'"), {L"Variable display name is not defined (\"variable_name\")."}},
        {"reserved timer", var(L"display_name='D' variable_name='timer'"), {L"Variable name: timer is reserved"}},
        {"reserved matrix", var(L"display_name='D' variable_name='WorldViewProj'"),
         {L"Variable name: WorldViewProj is reserved"}},
        {"type", var(named + L"type='Normal'"), {L"Unknown variable_type: Normal"}},
        {"default", var(named + L"default='high'"), {L"Variable \"level\" default value is incorrect: \"high\""}},
        {"default NaN", var(named + L"default='nan'"), {L"Variable \"level\" default value is incorrect: \"nan\""}},
        {"range of one", var(named + L"range='0'"), {L"Variable parameter \"range\" is incorrect: \"0\""}},
        {"range of words", var(named + L"range='a,b'"), {L"Variable parameter \"range\" is incorrect: \"a,b\""}},
        {"range infinite", var(named + L"range='0,inf'"), {L"Variable parameter \"range\" is incorrect: \"0,inf\""}},
        {"range equal", var(named + L"range='1,1'"),
         {L"Variable parameter \"range\" is incorrect, min is equal to max: \"1,1\""}},
        {"increment_min", var(named + L"increment_min='x'"), {L"Variable parameter \"increment_min\" is incorrect: \"x\""}},
        {"increment_max", var(named + L"increment_max='-'"), {L"Variable parameter \"increment_max\" is incorrect: \"-\""}},
        {"enumeration without value", var(named + L"enumeration='Low=0,High'"),
         {L"Variable enumeration syntax error: \"Low=0,High\""}},
        {"enumeration word value", var(named + L"enumeration='Low=zero'"),
         {L"Variable enumeration syntax error: \"Low=zero\""}},
        {"enumeration 1e3", var(named + L"enumeration='Big=1e3'"), {L"Variable enumeration syntax error: \"Big=1e3\""}},
    });
}

// Reads one variable with only its required names, one with every optional attribute set, and a
// third named elapsed_time, which shows that this name is not among the reserved ones.
TEST_F(ShaderFXReaderTest, VariableKeepsItsDefaultsAndValues)
{
    // The enumeration text mixes both separators, a semicolon and a comma, and has spaces around
    // labels and values and an f suffix on one number. All of these must be accepted and leave no
    // trace in the stored labels.
    auto effect = ReadClean(Fx(L"<variables>"
                               L"<ui_variable display_name='Level' variable_name='level'/>"
                               L"<ui_variable display_name='Speed' variable_name='audiolevel' type='incremental' "
                               L"default='3' range='2,6' unit='degrees per second' increment_min='-2' "
                               L"increment_max='4' increase_filter_level='level' decrease_filter_level='0.5' "
                               L"enumeration=' Slow = 0 ; Fast=1.5f,Back=-1'/>"
                               L"<ui_variable display_name='E' variable_name='elapsed_time'/>"
                               L"</variables>" +
                               OnePass()));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetParameterCount(), 3);
    // This variable gave only its two names, so the values checked here are the reader's defaults:
    // a range of 0 to 1, increments of -1 to 1 and a percent sign as the unit.
    const FXVariable& plain = *effect->Variables().Get(0);
    EXPECT_EQ(plain.kind, FXVariable::Normal);
    EXPECT_EQ(plain.defaultValue, 0.0f);
    EXPECT_EQ(plain.rangeMin, 0.0f);
    EXPECT_EQ(plain.rangeMax, 1.0f);
    EXPECT_EQ(plain.incrementMin, -1.0f);
    EXPECT_EQ(plain.incrementMax, 1.0f);
    EXPECT_EQ(plain.unit, L"%");
    EXPECT_TRUE(plain.enumeration.empty());

    // FindVariable looks up the variable_name, whereas GetParameterName further down returns the
    // display_name, Speed, for the same variable.
    const FXVariable& full = *effect->Variables().FindVariable(L"audiolevel");
    EXPECT_EQ(full.kind, FXVariable::Incremental);
    EXPECT_EQ(full.value, 0.0f);  // an incremental variable starts at 0
    EXPECT_EQ(full.defaultValue, 3.0f);
    EXPECT_EQ(full.rangeMin, 2.0f);
    EXPECT_EQ(full.rangeMax, 6.0f);
    // The unit is cut to ten characters without a log line: "degrees per second" keeps "degrees
    // pe". Names that are too long are refused instead.
    EXPECT_EQ(full.unit, L"degrees pe");
    EXPECT_EQ(full.increaseFilter, L"level");
    // Both filter levels are kept as text, whether they name a variable or hold a number, so 0.5
    // is compared as a string.
    EXPECT_EQ(full.decreaseFilter, L"0.5");
    ASSERT_EQ(full.enumeration.size(), 3u);
    EXPECT_EQ(full.enumeration[0].label, L"Slow");
    EXPECT_EQ(full.enumeration[1].label, L"Fast");
    EXPECT_EQ(full.enumeration[1].value, 1.5f);
    EXPECT_EQ(full.enumeration[2].value, -1.0f);
    EXPECT_EQ(std::wstring(effect->GetParameterName(1)), L"Speed");
    // The default is reported as a position within the range, not as the raw value: (3 - 2) / (6 -
    // 2) = 0.25.
    EXPECT_FLOAT_EQ(effect->GetParameterDefault(1), 0.25f);
    // With three variables the valid indexes are 0 to 2. Outside them the name is null and the
    // default is 0.5, and callers may rely on both instead of a failure.
    EXPECT_EQ(effect->GetParameterName(3), nullptr);
    EXPECT_EQ(effect->GetParameterDefault(3), 0.5f);
    EXPECT_EQ(effect->GetParameterDefault(-1), 0.5f);
}

// Variables, textures and samplers have tables of fixed size. Entries past the end are dropped
// without a log line and the file is still accepted, unlike the shapes, shaders and passes of the
// next test.
TEST_F(ShaderFXReaderTest, ListsKeepTheirTablesAndDropWhatIsPast)
{
    // The generated names count from 0, so of 17 variables the last is v16, the one that finds no
    // room.
    auto variables = [](int count) {
        return Numbered(L"variables", L"<ui_variable display_name='D' variable_name='v", L"'/>", count);
    };
    auto effect = ReadClean(Fx(variables(17) + OnePass()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetParameterCount(), 16);
    EXPECT_EQ(effect->Variables().FindVariable(L"v16"), nullptr);
    // Only the first container is read.
    effect = ReadClean(Fx(L"<variables/><variables><ui_variable/></variables>" + OnePass()));
    ASSERT_NE(effect, nullptr);
    // The second container holds a variable without any name, which would be refused if it were
    // read. A clean read with a count of 0 therefore shows that it was skipped.
    EXPECT_EQ(effect->GetParameterCount(), 0);
    // A dropped member is still checked.
    ExpectRefused(Fx(L"<variables>" + Repeat(L"<ui_variable display_name='D' variable_name='v'/>", 16) +
                     L"<ui_variable display_name='D' variable_name='timer'/></variables>" + OnePass()),
                  {L"Variable name: timer is reserved"});

    // The two built-in textures, input_waveform and input_spectrum, already take two of the 16
    // places. That leaves 14 for the file: t0 to t13 are kept and t14, the fifteenth, is dropped.
    auto targets = [](int count) { return Numbered(L"textures", L"<render_target name='t", L"'/>", count); };
    effect = ReadClean(Fx(targets(15) + OnePass()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Textures().GetCount(), 16);
    EXPECT_NE(effect->Textures().FindTexture(L"t13"), nullptr);
    EXPECT_EQ(effect->Textures().FindTexture(L"t14"), nullptr);

    // These samplers all use input_waveform, so no sampler exists for input_spectrum until a pass
    // names that texture directly.
    auto samplers = [](int count) {
        return Numbered(L"samplers", L"<sampler name='s", L"' texture='input_waveform'/>", count);
    };
    effect = ReadClean(Fx(samplers(33) + OnePass()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Samplers().GetCount(), 32);
    // The default sampler of a texture finds the table full and the pass's
    // input is then no sampler.
    ExpectRefused(Fx(samplers(32) + OnePass(L"texture_sampler_0='input_spectrum'")),
                  {L"In pass 0, \"input_spectrum\" in not a texture or sampler name"});
    // With 31 samplers declared one place is free. The pass names a texture instead of a sampler,
    // so a default sampler is made for it and fills place 32. One more declared sampler would turn
    // this into the refusal above.
    effect = ReadClean(Fx(samplers(31) + OnePass(L"texture_sampler_0='input_spectrum'")));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Samplers().GetCount(), 32);
}

// Here one entry too many refuses the whole file instead of being dropped. Each list is tried at
// its limit and one past it, so that an off-by-one change in either direction fails.
TEST_F(ShaderFXReaderTest, ShapesShadersAndPassesPastTheirLimitRefuseTheFile)
{
    auto shapes = [](int count) { return Numbered(L"shapes", L"<preset_shape name='s", L"' type='cube'/>", count); };
    auto shaders = [](int count) {
        return Numbered(L"shaders", L"<pixel_shader name='p",
                        L"'><HLSL_code profile='ps_2_0'>float4 main() : COLOR { return 0; }</HLSL_code></pixel_shader>",
                        count);
    };
    // The built-in shape "none" takes a place, so 15 declared shapes give a count of 16. The
    // message counts only the declared ones, hence "at most 15".
    auto effect = ReadClean(Fx(shapes(15) + OnePass()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Shapes().GetCount(), 16);
    ExpectRefused(Fx(shapes(16) + OnePass()), {L"Too many shapes (at most 15)"});

    // No shader is built in, so the count equals the number declared and all 64 places belong to
    // the file.
    effect = ReadClean(Fx(shaders(64) + OnePass()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Shaders().GetCount(), 64);
    ExpectRefused(Fx(shaders(65) + OnePass()), {L"Too many shaders (at most 64)"});

    // A pass without any attribute is valid, which lets bare elements fill the list.
    effect = ReadClean(Fx(L"<passes>" + Repeat(L"<pass/>", 64) + L"</passes>"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Passes().GetCount(), 64);
    ExpectRefused(Fx(L"<passes>" + Repeat(L"<pass/>", 65) + L"</passes>"), {L"Too many passes (at most 64)"});
}

// Each text is tried at its longest allowed length and with one character more. Over-long text is
// refused, not cut, because a shortened name could match a different one.
TEST_F(ShaderFXReaderTest, TextsAtTheirLimitAreKeptAndOnePastIsRefused)
{
    const std::wstring name63(63, L'n');
    const std::wstring name64(64, L'n');
    auto variable = [](const std::wstring& name) {
        return Fx(L"<variables><ui_variable display_name='D' variable_name='" + name + L"'/></variables>" + OnePass());
    };
    // The two arguments let the profile and the code reach their limits separately, while the
    // shader's name stays short.
    auto shader = [](const std::wstring& profile, const std::wstring& code) {
        return Fx(L"<shaders><pixel_shader name='p'><HLSL_code profile='" + profile + L"'>" + code +
                  L"</HLSL_code></pixel_shader></shaders>" + OnePass());
    };
    // Builds the attributes of the effect itself, which replace Fx's defaults when passed as its
    // second argument.
    auto named = [](const std::wstring& name) { return L"id='ABCD' name='" + name + L"' category='C'"; };

    EXPECT_NE(ReadClean(variable(name63)), nullptr);
    ExpectRefused(variable(name64), {L"Name too long (at most 63 characters): \"" + name64 + L"\""});
    // The limit also holds where a pass merely refers to a name. The length is reported, not the
    // lack of a texture or sampler called that.
    ExpectRefused(Fx(OnePass(L"texture_sampler_0='" + name64 + L"'")),
                  {L"Name too long (at most 63 characters): \"" + name64 + L"\""});
    // A condition logs two lines, in this order: first the name that is too long, then the
    // condition as a whole as a syntax error.
    ExpectRefused(Fx(OnePass(L"condition='" + name64 + L" == 1'")),
                  {L"Name too long (at most 63 characters): \"" + name64 + L"\"",
                   L"Pass parameter \"condition\" syntax error: " + name64 + L" == 1"});

    // Profile and code are both at their limit in one file. Neither means anything to a compiler,
    // so their acceptance also shows that reading does not check the code.
    EXPECT_NE(ReadClean(shader(std::wstring(31, L'p'), std::wstring(16384, L'x'))), nullptr);
    ExpectRefused(shader(std::wstring(32, L'p'), L"x"),
                  {L"Profile too long (at most 31 characters): \"" + std::wstring(32, L'p') + L"\""});
    // The message names the shader, "p", and not its code, which would put more than 16384
    // characters into the log.
    ExpectRefused(shader(L"ps_2_0", std::wstring(16385, L'x')),
                  {L"Shader code too long (at most 16384 characters): \"p\""});

    // The effect's name and category may have 511 characters, far more than the 63 allowed for
    // names that other elements refer to.
    const std::wstring long511(511, L'e');
    const std::wstring long512(512, L'e');
    auto effect = ReadClean(Fx(OnePass(), named(long511)));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::wstring(effect->GetName()), long511);
    ExpectRefused(Fx(OnePass(), named(long512)), {L"Name too long (at most 511 characters): \"" + long512 + L"\""});
    ExpectRefused(Fx(OnePass(), L"id='ABCD' name='N' category='" + long512 + L"'"),
                  {L"Name too long (at most 511 characters): \"" + long512 + L"\""});

    // The enumeration keeps its first 16 pairs.
    std::wstring pairs;
    // Makes 17 pairs, L0=0 to L16=16, each followed by a comma. The text thus ends in a separator,
    // which must not count as a syntax error.
    for (int i = 0; i < 17; ++i)
        pairs += L"L" + std::to_wstring(i) + L"=" + std::to_wstring(i) + L",";
    effect = ReadClean(Fx(L"<variables><ui_variable display_name='D' variable_name='v' enumeration='" + pairs +
                          L"'/></variables>" + OnePass()));
    ASSERT_NE(effect, nullptr);
    // The seventeenth pair, L16=16, is dropped without a log line, so the last one kept is L15 at
    // index 15.
    ASSERT_EQ(effect->Variables().Get(0)->enumeration.size(), 16u);
    EXPECT_EQ(effect->Variables().Get(0)->enumeration[15].label, L"L15");
}

// The limit applies to the joined path, folder included, so how much of it is left for the file
// attribute depends on where the test directory lies.
TEST_F(ShaderFXReaderTest, PicturePathsHaveALimit)
{
    // The folder of the current file is joined to the picture's text.
    const std::wstring folder = Wide(dir.Path()) + L"/";
    // Fills the path to exactly 1023 characters: with a folder of 40, slash included, the file
    // name gets 983. The folder must be shorter than 1023, or the unsigned subtraction wraps
    // round.
    const std::wstring fits(1023 - folder.size(), L'f');
    auto picture = [](const std::wstring& file) {
        return Fx(L"<textures><picture name='p' file='" + file + L"' size='4,4'/></textures>" + OnePass());
    };
    // No such file exists, so a path at the limit fails on opening. Getting that message and not
    // the one about length shows that the length was accepted.
    ExpectRefused(picture(fits), {L"Picture \"" + folder + fits + L"\" could not be opened"});
    ExpectRefused(picture(fits + L"f"), {L"Path too long (at most 1023 characters): \"" + folder + fits + L"f\""});
}

// Covers render targets first, then pictures. The two differ in their reserved names and in how a
// size is written, so a change to one parser should not be assumed to hold for the other.
TEST_F(ShaderFXReaderTest, TextureAttributesAreChecked)
{
    // The file must exist before the rows are read. Otherwise the rows about a picture's type and
    // size could fail on opening it and never show their own message.
    WritePicture("pic.png");
    auto textures = [](const std::wstring& element) {
        return Fx(L"<textures>" + element + L"</textures>" + OnePass());
    };
    // The log quotes the full joined path, not the short text of the file attribute.
    const std::wstring missing = Wide(dir.File("missing.png"));
    // A target's size takes two numbers, both plain or both percentages, so '50,50%' is refused.
    // The flags accept only lower-case true and false. A picture needs as many sizes as it has
    // dimensions: 2D, which is also the default, refuses '1,2,3', and 3D refuses '1,2'. The type
    // is case-sensitive, so '2d' is unknown.
    ExpectAll({
        {"target name", textures(L"<render_target/>"), {L"Render Target name not defined."}},
        {"target output", textures(L"<render_target name='output'/>"), {L"Render Target name is reserved: \"output\""}},
        {"target size", textures(L"<render_target name='t' size='big'/>"), {L"Render Target size syntax error: \"big\""}},
        {"target size of one", textures(L"<render_target name='t' size='64'/>"),
         {L"Render Target size syntax error: \"64\""}},
        {"target size mixed", textures(L"<render_target name='t' size='50,50%'/>"),
         {L"Render Target size syntax error: \"50,50%\""}},
        {"double buffered", textures(L"<render_target name='t' double_buffered='yes'/>"),
         {L"Render Target double buffered parameter syntax error: \"yes\" (should be \"true\" or \"false\")"}},
        {"private", textures(L"<render_target name='t' private='True'/>"),
         {L"Render Target private parameter syntax error: \"True\" (should be \"true\" or \"false\")"}},
        {"picture name", textures(L"<picture file='pic.png' size='1,1'/>"), {L"Picture name not defined"}},
        {"picture input_visual", textures(L"<picture name='input_visual' file='pic.png' size='1,1'/>"),
         {L"Picture name \"input_visual\" is reserved"}},
        {"picture waveform", textures(L"<picture name='input_waveform' file='pic.png' size='1,1'/>"),
         {L"Picture name \"input_waveform\" is reserved"}},
        {"picture file", textures(L"<picture name='p' size='1,1'/>"), {L"Picture file not defined"}},
        {"picture missing", textures(L"<picture name='p' file='missing.png' size='1,1'/>"),
         {L"Picture \"" + missing + L"\" could not be opened"}},
        {"picture type", textures(L"<picture name='p' file='pic.png' type='2d' size='1,1'/>"),
         {L"Unknown picture dimension: \"2d\""}},
        {"picture no size", textures(L"<picture name='p' file='pic.png'/>"), {L"Picture size not defined"}},
        {"2D of three", textures(L"<picture name='p' file='pic.png' size='1,2,3'/>"),
         {L"Picture size syntax error: \"1,2,3\""}},
        {"3D of two", textures(L"<picture name='p' file='pic.png' type='3D' size='1,2'/>"),
         {L"Picture size syntax error: \"1,2\""}},
    });
}

TEST_F(ShaderFXReaderTest, TexturesPutRenderTargetsBeforePictures)
{
    WritePicture("pic.png");
    // The folder has to exist before the next picture can be written into it.
    std::filesystem::create_directory(dir.File("packs"));
    WritePicture("packs/shared.png");
    // Relative picture paths start from the folder of the current file, so this must be set before
    // reading. From packs, 'shared.png' is found beside the effect and '../pic.png' one level up.
    ShaderFXList::SetCurrentFile(dir.WideFile("packs/effect.xml"));
    // Pictures and render targets alternate here on purpose; a reader that kept the order of the
    // file would give p1, r1, p3, r2.
    auto effect = ReadClean(Fx(L"<textures>"
                               L"<picture name='p1' file='../pic.png' type='1D' size='8'/>"
                               L"<render_target name='r1' size='50%,200%'/>"
                               L"<picture name='p3' file='shared.png' type='3D' size='4,5,6'/>"
                               L"<render_target name='r2' double_buffered='true' private='false'/>"
                               L"</textures>" +
                               OnePass()));
    ASSERT_NE(effect, nullptr);
    const FXTextureList& list = effect->Textures();
    std::vector<std::wstring> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.Get(i)->name);
    // The built-in inputs come first, then the render targets, then the pictures, each group in
    // the order of the file. Code that uses fixed indexes depends on 0 and 1 being the inputs.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"input_waveform", L"input_spectrum", L"r1", L"r2", L"p1", L"p3"}));
    EXPECT_EQ(list.Get(0)->GetKind(), FXTexture::WaveForm);
    EXPECT_EQ(list.Get(1)->GetKind(), FXTexture::Spectrum);
    // The cast is unchecked and relies on r1 being declared as a render target. Percentages are
    // stored as factors, so 50% becomes 0.5 and 200% becomes 2, with relativeSize telling them
    // from plain sizes.
    const auto& r1 = static_cast<const FXTexture_RenderTarget&>(*list.FindTexture(L"r1"));
    EXPECT_TRUE(r1.relativeSize);
    EXPECT_FLOAT_EQ(r1.size[0], 0.5f);
    EXPECT_FLOAT_EQ(r1.size[1], 2.0f);
    const auto& p1 = static_cast<const FXTexture_FromFile&>(*list.FindTexture(L"p1"));
    // The path is joined but not simplified, so the ".." stays in the stored text.
    EXPECT_EQ(p1.path, Wide(dir.File("packs/../pic.png")));
    EXPECT_EQ(p1.dimension, 1u);
    const auto& p3 = static_cast<const FXTexture_FromFile&>(*list.FindTexture(L"p3"));
    EXPECT_EQ(p3.dimension, 3u);
    EXPECT_EQ(p3.size[2], 6.0f);
    // Six textures take the indexes 0 to 5, so -1 and 6 are the nearest ones outside and must give
    // null.
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(6), nullptr);
}

// Goes through the attributes of samplers, shaders and shapes, each row with a single fault inside
// a file that is otherwise valid.
TEST_F(ShaderFXReaderTest, SamplerShaderAndShapeAttributesAreChecked)
{
    auto sampler = [](const std::wstring& attributes) {
        return Fx(L"<samplers><sampler " + attributes + L"/></samplers>" + OnePass());
    };
    auto shader = [](const std::wstring& element) { return Fx(L"<shaders>" + element + L"</shaders>" + OnePass()); };
    auto shape = [](const std::wstring& attributes) {
        return Fx(L"<shapes><preset_shape " + attributes + L"/></shapes>" + OnePass());
    };
    // Holds the two attributes a sampler must have, with a trailing space so that a row can append
    // the one it tests.
    const std::wstring s = L"name='s' texture='input_waveform' ";
    // Keywords are matched by exact case, so 'WRAP' and 'Point' are unknown. An attribute that is
    // present but empty, as in AddressW='', is an error and does not fall back to the default. The
    // built-in shape's name, none, cannot be asked for as a type.
    ExpectAll({
        {"sampler name", sampler(L"texture='t'"), {L"Sampler name not defined"}},
        {"sampler texture", sampler(L"name='s'"), {L"Sampler parameter texture name not defined"}},
        {"sampler type", sampler(s + L"type='CUBE'"), {L"Unknown sampler type: \"CUBE\""}},
        {"AddressU", sampler(s + L"AddressU='WRAP'"), {L"Sampler parameter \"AddressU\" unknown: \"WRAP\""}},
        {"AddressV", sampler(s + L"AddressV='repeat'"), {L"Sampler parameter \"AddressV\" unknown: \"repeat\""}},
        {"AddressW", sampler(s + L"AddressW=''"), {L"Sampler parameter \"AddressW\" unknown: \"\""}},
        {"MinFilter", sampler(s + L"MinFilter='anisotropic'"),
         {L"Sampler parameter \"MinFilter\" unknown: \"anisotropic\""}},
        {"MagFilter", sampler(s + L"MagFilter='Point'"), {L"Sampler parameter \"MagFilter\" unknown: \"Point\""}},
        {"shader name", shader(L"<pixel_shader><HLSL_code profile='ps_2_0'>x</HLSL_code></pixel_shader>"),
         {L"Shader name not defined"}},
        {"shader code", shader(L"<vertex_shader name='v'/>"), {L"Shader code not defined for shader \"v\""}},
        {"shader empty code", shader(L"<pixel_shader name='p'><HLSL_code profile='ps_2_0'/></pixel_shader>"),
         {L"Could not read the shader code for shader \"p\""}},
        {"shader profile", shader(L"<pixel_shader name='p'><HLSL_code>x</HLSL_code></pixel_shader>"),
         {L"Shader profile not defined for shader \"p\""}},
        {"shape name", shape(L"type='cube'"), {L"Shape name not defined."}},
        {"shape type", shape(L"name='s'"), {L"Shape type not defined."}},
        {"shape none", shape(L"name='s' type='none'"), {L"Unknown shape type: \"none\""}},
        {"shape size", shape(L"name='s' type='cube' size='x,1'"), {L"Shape size syntax error: \"x,1\""}},
        {"shape size NaN", shape(L"name='s' type='cube' size='1,nan'"), {L"Shape size syntax error: \"1,nan\""}},
        {"shape resolution", shape(L"name='s' type='cube' resolution=',4'"),
         {L"Shape resolution_str syntax error: \",4\""}},
    });
}

// The vertex count is worked out from the resolution while reading, so a small file cannot ask for
// a huge mesh. Exactly 1000000 vertices are still accepted.
TEST_F(ShaderFXReaderTest, AShapeResolutionPastAMillionVerticesIsRefused)
{
    // The message ends with the path of the effect file, which is why the full path is needed
    // here.
    const std::wstring file = dir.WideFile("effect.xml");
    auto shape = [](const std::wstring& type, const std::wstring& resolution) {
        return Fx(L"<shapes><preset_shape name='s' type='" + type + L"' resolution='" + resolution +
                  L"'/></shapes>" + OnePass(L"shape='s'"));
    };
    struct Case {
        const wchar_t* type;
        const wchar_t* resolution;
        long long vertices;  // 0: accepted
    };
    // The count is (a + 1) * (b + 1). A sphere uses its first number for both: 999 gives 1000 *
    // 1000 = 1000000 and passes, 1000 gives 1001 * 1001 = 1002001. A cylinder of 1000,999 gives
    // 1001 * 1000 = 1001000. The torus of 2147483647,1 gives 2147483648 * 2 = 4294967296, so even
    // adding the 1 must be done in more than 32 bits.
    for (const Case& c : {Case{L"sphere", L"999", 0}, Case{L"sphere", L"1000", 1002001},
                          Case{L"cylinder", L"999,999", 0}, Case{L"cylinder", L"1000,999", 1001000},
                          Case{L"torus", L"100000,100000", 10000200001LL},
                          Case{L"torus", L"2147483647,1", 4294967296LL},
                          // The plane and the cube have no resolution of their own.
                          Case{L"plane", L"100000,100000", 0}, Case{L"cube", L"100000", 0}}) {
        // Names the type and resolution in any failure, since all rows share the same lines of
        // code.
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.type) + L" " + c.resolution));
        if (c.vertices == 0) {
            EXPECT_NE(ReadClean(shape(c.type, c.resolution)), nullptr);
            continue;
        }
        ExpectRefused(shape(c.type, c.resolution),
                      {L"Shape \"s\" resolution \"" + std::wstring(c.resolution) + L"\" needs " +
                       std::to_wstring(c.vertices) + L" vertices, more than 1000000, in " + file});
    }
}

TEST_F(ShaderFXReaderTest, ShapesAndShadersKeepTheirOrderAndDefaults)
{
    // The animation shape stands between two preset ones, and the pixel shader before the vertex
    // shader, so that the lists' own order can be told from that of the file.
    auto effect = ReadClean(
        Fx(L"<shapes><preset_shape name='ball' type='sphere' size='2,3' resolution='8'/>"
           L"<animation_shape name='later'><Animation><Items/><Sequence/></Animation></animation_shape>"
           L"<preset_shape name='ring' type='torus' size='1,2,3'/></shapes>"
           L"<shaders><pixel_shader name='p'><HLSL_code profile='ps_2_0'><![CDATA[float4 main() : COLOR { return 1 < 2; }]]>"
           L"</HLSL_code></pixel_shader><vertex_shader name='v'><HLSL_code profile='vs_2_0'>v code</HLSL_code>"
           L"</vertex_shader></shaders>" +
           OnePass(L"pixel_shader='p' vertex_shader='v' shape='ball'")));
    ASSERT_NE(effect, nullptr);
    const FXShapeList& shapes = effect->Shapes();
    // Three declared shapes and the built-in "none" at index 0 make four.
    ASSERT_EQ(shapes.GetCount(), 4);
    const auto& none = static_cast<const FXPresetShape&>(*shapes.Get(0));
    EXPECT_EQ(none.name, L"none");
    EXPECT_EQ(none.type, FXPresetShape::None);
    const auto& ball = static_cast<const FXPresetShape&>(*shapes.FindShape(L"ball"));
    EXPECT_EQ(ball.type, FXPresetShape::Sphere);
    EXPECT_EQ(ball.size[1], 3.0f);
    EXPECT_EQ(ball.size[2], 1.0f);  // missing at the end: the default
    EXPECT_EQ(ball.resolution[0], 8);
    // The file gives a single resolution, 8, so the second keeps its default of 20.
    EXPECT_EQ(ball.resolution[1], 20);
    // The ring comes third in the file but lands at index 2, right after none and ball, because
    // the animation shape was moved behind it.
    EXPECT_EQ(static_cast<const FXPresetShape&>(*shapes.Get(2)).type, FXPresetShape::Torus);
    EXPECT_EQ(shapes.Get(3)->name, L"later");  // animation shapes follow the preset ones

    const FXShaderList& shaders = effect->Shaders();
    ASSERT_EQ(shaders.GetCount(), 2);
    // Vertex shaders come before pixel shaders whatever the order in the file, so v is first
    // although p was written first.
    EXPECT_EQ(shaders.Get(0)->name, L"v");
    EXPECT_EQ(shaders.Get(0)->kind, FXShader::Vertex);
    EXPECT_EQ(shaders.Get(1)->kind, FXShader::Pixel);
    // The code stands in a CDATA section, so its '<' needs no escape and must arrive unchanged.
    EXPECT_EQ(shaders.FindShader(L"p")->code, L"float4 main() : COLOR { return 1 < 2; }");
    // Reading keeps only the source text; a shader has no compiled form at this point.
    EXPECT_EQ(shaders.FindShader(L"p")->GetCompiled(), nullptr);
}

} // namespace

namespace {

// The fuzz target's seeds: the full one must be a sound effect, the refused
// ones refused, so that the fuzzer starts from both sides.
TEST_F(ShaderFXReaderTest, TheSeedFilesReadAsTheySay)
{
    // The path is relative, so the tests must run from the directory that contains tests. A failed
    // load is recorded by the EXPECT and then yields null; an ASSERT could not be used, as it
    // returns void from a lambda that returns an effect. The document is destroyed on return, so
    // the effect must not point into it.
    auto readFile = [&](const std::string& name) {
        XmlDocument document;
        EXPECT_TRUE(document.LoadFile(Wide("tests/data/shader_fx/" + name).c_str())) << name;
        const XmlElement* element = document.FirstChildElement(L"shader_fx");
        return element ? ReadShaderFXEffect(element) : nullptr;
    };
    // Empties the log so that the comparison below sees only what full.xml wrote. That comparison
    // must also come before the refused seeds are read, since they add lines of their own.
    trace->Clear();
    auto full = readFile("full.xml");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{});
    EXPECT_EQ(full->Passes().GetCount(), 3);
    EXPECT_EQ(full->GetParameterCount(), 2);
    EXPECT_NE(readFile("minimal.xml"), nullptr);
    EXPECT_EQ(readFile("refused-cross-reference.xml"), nullptr);
    EXPECT_EQ(readFile("refused-variable.xml"), nullptr);
    EXPECT_EQ(readFile("picture.xml"), nullptr);  // its picture lies elsewhere
}

} // namespace
