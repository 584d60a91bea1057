// Reading passes and their conditions, the default samplers and the
// cross-reference checks, and the required level.
#include "tests/effects/shader/ShaderFXFixture.h"

#include "gpu/d3d/ShaderHLSL.h"

namespace {

// Each test wraps pass attributes in a small effect text. It then checks the fields of the pass
// that was read, or the log lines of a refusal. The fixture owns the last accepted effect, so
// pointers and references taken from it hold until the next read replaces it.
struct ShaderFXPassReaderTest : ShaderFXFixture {
    // The one pass of an accepted effect.
    FXPass ReadPass(const std::wstring& attributes, const std::wstring& body = L"")
    {
        // The body is placed ahead of the pass element. Assigning to the member destroys the
        // effect of an earlier call, which does no harm to earlier results because the pass is
        // handed out as a copy.
        effect = ReadClean(Fx(body + OnePass(attributes)));
        // A refused text gives a default pass instead of a null dereference, so the calling test
        // goes on and reports its own mismatches.
        return effect ? *effect->Passes().Get(0) : FXPass();
    }

    std::unique_ptr<ShaderFXEffect> effect;
};

TEST_F(ShaderFXPassReaderTest, PassAttributesAreChecked)
{
    // Each row becomes a whole effect with one pass, so the attributes are the one thing that
    // varies between the rows.
    auto pass = [](const std::wstring& attributes) { return Fx(OnePass(attributes)); };
    // A row is a label, a text and the exact log lines, spelling included. Stages above 1 must
    // follow on without a gap, while stage 1 needs no stage 0 attribute because stage 0 has a
    // default input. Numbers must be finite, so nan and -inf are refused like words. The two blend
    // factors take different words: src_color belongs to the destination and dst_color to the
    // source. ResetZBuffer refuses the word true, so a pass that wants the depth cleared leaves
    // the attribute out.
    ExpectAll({
        {"sampler 2 without 1", pass(L"texture_sampler_2='output'"),
         {L"Pass defines \"texture_sampler_2\" but not \"texture_sampler_1\""}},
        {"sampler 3 without 2", pass(L"texture_sampler_1='output' texture_sampler_3='output'"),
         {L"Pass defines \"texture_sampler_3\" but not \"texture_sampler_2\""}},
        {"sampler 7 without 6",
         pass(L"texture_sampler_1='a' texture_sampler_2='a' texture_sampler_3='a' texture_sampler_4='a' "
              L"texture_sampler_5='a' texture_sampler_7='a'"),
         {L"Pass defines \"texture_sampler_7\" but not \"texture_sampler_6\""}},
        {"ZEnable", pass(L"ZEnable='1'"), {L"Pass parameter \"ZEnable\" syntax error: 1"}},
        {"cullmode", pass(L"cullmode='cw'"), {L"Unknown pass \"cullmode\": cw"}},
        {"fillmode", pass(L"fillmode='wire'"), {L"Unknown pass \"fillmode\": wire"}},
        {"alpha_blend_enable", pass(L"alpha_blend_enable='no'"),
         {L"Pass parameter \"alpha_blend_enable\" syntax error: no"}},
        {"blending_op", pass(L"blending_op='multiply'"), {L"Unknown pass \"blending_op\": multiply"}},
        {"src_blend takes no src_color", pass(L"src_blend='src_color'"), {L"Unknown pass \"src_blend\": src_color"}},
        {"dst_blend takes no dst_color", pass(L"dst_blend='dst_color'"), {L"Unknown pass \"dst_blend\": dst_color"}},
        {"fov", pass(L"fov='wide'"), {L"Pass FOV syntaxt error: \"wide\""}},
        {"fov NaN", pass(L"fov='nan'"), {L"Pass FOV syntaxt error: \"nan\""}},
        {"aspect_ratio", pass(L"aspect_ratio=''"), {L"Pass aspect ratio syntaxt error: \"\""}},
        {"zmin", pass(L"zmin='-inf'"), {L"Pass zmin syntaxt error: \"-inf\""}},
        {"zmax", pass(L"zmax='far'"), {L"Pass zmax syntaxt error: \"far\""}},
        {"view_point", pass(L"view_point=',1,1'"), {L"Pass view point syntaxt error: \",1,1\""}},
        {"ResetZBuffer true", pass(L"ResetZBuffer='true'"), {L"Pass parameter \"ResetZBuffer\" syntax error: true"}},
        {"ResetColorBuffer", pass(L"ResetColorBuffer='on'"), {L"Pass parameter \"ResetColorBuffer\" syntax error: on"}},
        {"perspective", pass(L"perspective='yes'"), {L"Pass parameter \"perspective\" syntax error: yes"}},
    });
}

TEST_F(ShaderFXPassReaderTest, ConditionsAreChecked)
{
    // The condition sits inside an XML attribute in single quotes, so the rows write the angle
    // brackets as entities. The log shows the decoded text: level =&lt; 1 is reported as level =<
    // 1.
    auto pass = [](const std::wstring& condition) { return Fx(OnePass(L"condition='" + condition + L"'")); };
    // A condition that has words but cannot be read logs two lines, first the particular reason
    // and then the general syntax error with the whole condition. Empty and blank conditions log
    // the second line alone.
    auto refusal = [](const std::wstring& condition, const std::wstring& reason) {
        return std::vector<std::wstring>{L"Error in pass condition \"" + condition + L"\", " + reason,
                                         L"Pass parameter \"condition\" syntax error: " + condition};
    };
    // One message serves a missing value, a word, nan, and a range that has its lower bound but no
    // upper one, as in level >=and< 0.2.
    const std::wstring number = L"second argument must be an integer or float";
    ExpectAll({
        {"empty", pass(L""), {L"Pass parameter \"condition\" syntax error: "}},
        {"blanks", pass(L"   "), {L"Pass parameter \"condition\" syntax error:    "}},
        {"no operator", pass(L"level"), refusal(L"level", L"no operator")},
        {"unknown operator", pass(L"level =&lt; 1"), refusal(L"level =< 1", L"unknwon operator")},
        {"no value", pass(L"level =="), refusal(L"level ==", number)},
        {"word value", pass(L"level == high"), refusal(L"level == high", number)},
        {"NaN value", pass(L"level == nan"), refusal(L"level == nan", number)},
        {"no upper bound", pass(L"level &gt;=and&lt; 0.2"), refusal(L"level >=and< 0.2", number)},
    });
}

TEST_F(ShaderFXPassReaderTest, PassDefaultsAndWhatEachAttributeSets)
{
    // With no attributes at all, every field checked here is a default. Operation 0 with factors 4
    // and 5 is add, src_alpha and inv_src_alpha in the token lists of
    // BlendTokensMapToTheirNumbers, so a bare pass blends by its alpha.
    FXPass plain = ReadPass(L"");
    EXPECT_EQ(plain.vertexShader, L"none");
    EXPECT_EQ(plain.pixelShader, L"none");
    EXPECT_EQ(plain.inputCount, 1);
    EXPECT_EQ(plain.inputs[0], L"input_visual");
    EXPECT_EQ(plain.renderTarget, L"output");
    EXPECT_EQ(plain.shape, L"none");
    EXPECT_TRUE(plain.depthTest);
    EXPECT_EQ(plain.cullMode, FXPass::CullNone);
    EXPECT_EQ(plain.fillMode, FXPass::FillSolid);
    EXPECT_TRUE(plain.alphaBlending);
    EXPECT_EQ(plain.blendOperation, 0);
    EXPECT_EQ(plain.sourceFactor, 4);
    EXPECT_EQ(plain.destinationFactor, 5);
    EXPECT_TRUE(plain.clearDepth);
    EXPECT_FALSE(plain.clearColor);
    EXPECT_FALSE(plain.perspective);
    EXPECT_EQ(plain.fieldOfView, 90.0f);
    EXPECT_EQ(plain.aspectRatio, 1.3333f);
    EXPECT_EQ(plain.nearPlane, 0.01f);
    EXPECT_EQ(plain.farPlane, 10.0f);
    EXPECT_EQ(plain.viewPoint[2], -1.0f);
    EXPECT_FALSE(plain.condition.has_value());

    // The values differ from the defaults checked above, so an attribute that the reader ignored
    // would show up as a mismatch. The earlier pass is a copy and outlives the effect that this
    // read replaces.
    FXPass set = ReadPass(L"texture_sampler_1='input_background' ZEnable='false' cullmode='back' fillmode='point' "
                          L"alpha_blend_enable='false' blending_op='reverse_subtract' src_blend='inv_dst_alpha' "
                          L"dst_blend='inv_src_color' fov='45' aspect_ratio='2' zmin='1' zmax='100' "
                          L"view_point='1,2' ResetZBuffer='false' ResetColorBuffer='true' perspective='true'");
    // The text names stage 1 alone. Stage 0 still counts and keeps its default, which makes two
    // inputs.
    EXPECT_EQ(set.inputCount, 2);
    EXPECT_EQ(set.inputs[0], L"input_visual");
    EXPECT_EQ(set.inputs[1], L"input_background");
    EXPECT_FALSE(set.depthTest);
    EXPECT_EQ(set.cullMode, FXPass::CullBack);
    EXPECT_EQ(set.fillMode, FXPass::FillPoint);
    EXPECT_FALSE(set.alphaBlending);
    // The numbers are positions in the token lists of the next test: reverse_subtract is 2,
    // inv_dst_alpha is 7 and inv_src_color is 3.
    EXPECT_EQ(set.blendOperation, 2);
    EXPECT_EQ(set.sourceFactor, 7);
    EXPECT_EQ(set.destinationFactor, 3);
    EXPECT_EQ(set.fieldOfView, 45.0f);
    EXPECT_EQ(set.aspectRatio, 2.0f);
    EXPECT_EQ(set.nearPlane, 1.0f);
    EXPECT_EQ(set.farPlane, 100.0f);
    // A partial view point keeps the defaults of the missing numbers.
    EXPECT_EQ(set.viewPoint[0], 1.0f);
    EXPECT_EQ(set.viewPoint[1], 2.0f);
    EXPECT_EQ(set.viewPoint[2], -1.0f);
    EXPECT_FALSE(set.clearDepth);
    EXPECT_TRUE(set.clearColor);
    EXPECT_TRUE(set.perspective);
}

TEST_F(ShaderFXPassReaderTest, BlendTokensMapToTheirNumbers)
{
    // The position of a word in its list is the number the pass must hold, so reordering a list
    // changes what the test demands. The two factor lists differ at positions 2 and 3 alone, where
    // each names the colour of the other side.
    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> tokens = {
        {L"blending_op", {L"add", L"subtract", L"reverse_subtract", L"min", L"max"}},
        {L"src_blend",
         {L"zero", L"one", L"dst_color", L"inv_dst_color", L"src_alpha", L"inv_src_alpha", L"dst_alpha", L"inv_dst_alpha"}},
        {L"dst_blend",
         {L"zero", L"one", L"src_color", L"inv_src_color", L"src_alpha", L"inv_src_alpha", L"dst_alpha", L"inv_dst_alpha"}},
    };
    for (const auto& [attribute, words] : tokens) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            const FXPass pass = ReadPass(attribute + L"='" + words[i] + L"'");
            // The attribute decides which field is looked at. The last branch stands for
            // dst_blend, so a fourth attribute in the list above would need a branch of its own.
            const std::int32_t value = attribute == L"blending_op" ? pass.blendOperation
                                       : attribute == L"src_blend" ? pass.sourceFactor
                                                                   : pass.destinationFactor;
            EXPECT_EQ(value, static_cast<std::int32_t>(i)) << attribute << L" " << words[i];
        }
    }
}

TEST_F(ShaderFXPassReaderTest, ConditionsReadTheirOperatorAndBounds)
{
    // A condition is read as words parted by blanks: the variable, the operator, then the bounds.
    // Here 0.2 becomes the value and 0.8 the upper bound, and the word after them is dropped
    // without a complaint.
    FXPass pass = ReadPass(L"condition='level &gt;=and&lt; 0.2 0.8 ignored'");
    ASSERT_TRUE(pass.condition.has_value());
    EXPECT_EQ(pass.condition->op, FXPassCondition::InRange);
    EXPECT_EQ(pass.condition->variableName, L"level");
    EXPECT_EQ(pass.condition->value, 0.2f);
    EXPECT_EQ(pass.condition->upperBound, 0.8f);
    const std::vector<std::pair<std::wstring, FXPassCondition::Operator>> operators = {
        {L"==", FXPassCondition::Equal},          {L"&gt;", FXPassCondition::Greater},
        {L"&gt;=", FXPassCondition::GreaterOrEqual}, {L"&lt;", FXPassCondition::Less},
        {L"&lt;=", FXPassCondition::LessOrEqual},  {L"!=", FXPassCondition::NotEqual},
    };
    for (const auto& [text, op] : operators) {
        // The spare 4 shows that an operator with one operand takes the first number and leaves
        // the second alone. A reader that took the last number would give 4 where 3 is expected.
        pass = ReadPass(L"condition='v " + text + L" 3 4'");
        ASSERT_TRUE(pass.condition.has_value()) << text;
        EXPECT_EQ(pass.condition->op, op) << text;
        EXPECT_EQ(pass.condition->value, 3.0f);
    }
    // This name is a condition by itself. It needs no operator, whereas a plain variable such as
    // level alone is refused for lacking one, and a word after it is ignored. It yields Never, and
    // a leading exclamation mark turns that into Always.
    pass = ReadPass(L"condition='RequiresRGBInputOnATIMac whatever'");
    EXPECT_EQ(pass.condition->op, FXPassCondition::Never);
    pass = ReadPass(L"condition='!RequiresRGBInputOnATIMac'");
    EXPECT_EQ(pass.condition->op, FXPassCondition::Always);
}

TEST_F(ShaderFXPassReaderTest, EightInputsAreKeptWithAWarning)
{
    // The loop names stages 1 to 7, and the default input on stage 0 makes the eighth.
    std::wstring attributes;
    for (int i = 1; i < 8; ++i)
        attributes += L"texture_sampler_" + std::to_wstring(i) + L"='input_background' ";
    // The log is cleared so that the exact comparison at the end sees the lines of this read
    // alone.
    trace->Clear();
    effect = Read(Fx(L"<passes><pass/><pass " + attributes + L"/></passes>"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Passes().Get(1)->inputCount, 8);
    // The pass number counts from 0, so the second pass is pass 1. Too many inputs do not refuse
    // the text; the effect is still returned with all eight, and it is CreateProcessor that later
    // gives null for such a pass.
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Pass 1 has 8 inputs: at most 7 can be bound"});
}

TEST_F(ShaderFXPassReaderTest, DefaultSamplersAreMadeForTexturesThePassesName)
{
    // The first pass both draws into rt and reads it, which is accepted because the target is
    // double buffered. The passes name rt three times, name the declared sampler wave once, and
    // name input_spectrum without declaring a sampler for it.
    effect = ReadClean(Fx(L"<textures><render_target name='rt' double_buffered='true'/></textures>"
                          L"<samplers><sampler name='wave' texture='input_waveform' AddressU='REPEAT' type='1D' "
                          L"MinFilter='point'/></samplers>"
                          L"<passes><pass render_target='rt' texture_sampler_1='rt' texture_sampler_2='wave' "
                          L"texture_sampler_3='input_spectrum'/><pass texture_sampler_1='rt'/></passes>"));
    ASSERT_NE(effect, nullptr);
    const FXSamplerList& samplers = effect->Samplers();
    std::vector<std::wstring> names;
    for (int i = 0; i < samplers.GetCount(); ++i)
        names.push_back(samplers.Get(i)->name);
    // Declared samplers come first, then the made ones in the order in which the passes bring them
    // up. A texture gets one sampler however often it is named. The default names input_visual and
    // output, which these passes also use, get none.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"wave", L"rt", L"input_spectrum"}));
    const FXSampler& wave = *samplers.FindSampler(L"wave");
    EXPECT_EQ(wave.type, FXSampler::Type1D);
    // The address word was written in capitals, so its case does not matter. What the element
    // leaves out keeps its default: the other axes clamp and the magnifying filter is linear.
    EXPECT_EQ(wave.address[0], FXSampler::Repeat);
    EXPECT_EQ(wave.address[1], FXSampler::ClampToEdge);
    EXPECT_EQ(wave.minFilter, FXSampler::Point);
    EXPECT_EQ(wave.magFilter, FXSampler::Linear);
    // A made sampler carries the name of its texture, which lets a pass find it by the same word
    // it used for the texture.
    const FXSampler& made = *samplers.FindSampler(L"input_spectrum");
    EXPECT_EQ(made.textureName, L"input_spectrum");
    EXPECT_EQ(made.type, FXSampler::Type2D);
    EXPECT_EQ(made.address[2], FXSampler::ClampToEdge);
    EXPECT_EQ(made.minFilter, FXSampler::Linear);

    // A name that is neither a sampler nor a texture fails here, before the cross-reference
    // checks. The message tells an input from a render target and counts passes from 0.
    ExpectRefused(Fx(OnePass(L"texture_sampler_0='nothing'")),
                  {L"Couldn't create default sampler for pass 0, input \"nothing\": no texture has that name"});
    ExpectRefused(Fx(L"<passes><pass/><pass render_target='nothing'/></passes>"),
                  {L"Couldn't create default sampler for pass 1, render target \"nothing\": no texture has that name"});
}

TEST_F(ShaderFXPassReaderTest, CrossReferencesAreCheckedInTheirOrder)
{
    // The code x is not valid HLSL, so these texts also show that reading does not compile
    // shaders. The profiles of p9 and v9 are unknown, yet the accepted effect at the end of the
    // test carries both: a profile is checked when a pass uses its shader.
    const std::wstring shaders =
        L"<shaders><pixel_shader name='p'><HLSL_code profile='ps_2_0'>x</HLSL_code></pixel_shader>"
        L"<pixel_shader name='p9'><HLSL_code profile='ps_9_9'>x</HLSL_code></pixel_shader>"
        L"<vertex_shader name='v9'><HLSL_code profile='vs_9_9'>x</HLSL_code></vertex_shader></shaders>";
    const std::wstring textures =
        L"<textures><render_target name='rt'/><render_target name='dbl' double_buffered='true'/>"
        L"<picture name='pic' file='pic.png' size='2,2'/></textures>";
    // The textures above name this file, so it is written before the first text is read.
    WritePicture("pic.png");
    auto fx = [&](const std::wstring& passes, const std::wstring& samplers = L"") {
        return Fx(shaders + textures + L"<samplers>" + samplers + L"</samplers><passes>" + passes + L"</passes>");
    };
    // Several rows hold two faults and fix which one is reported: samplers before passes, the
    // pixel shader's name before the vertex shader's, the pixel profile before the vertex profile,
    // and both before the shape. The target s gets past the default samplers because a sampler has
    // that name, and fails later for not being a render target. The last row shows that input and
    // output are compared by texture, since other is a sampler on rt.
    ExpectAll({
        {"sampler texture", fx(L"<pass/>", L"<sampler name='s' texture='ghost'/>"),
         {L"In sampler \"s\", \"ghost\" is not a texture name"}},
        {"sampler before passes", fx(L"<pass pixel_shader='ghost'/>", L"<sampler name='s' texture='ghost'/>"),
         {L"In sampler \"s\", \"ghost\" is not a texture name"}},
        {"pixel shader", fx(L"<pass/><pass pixel_shader='ghost' vertex_shader='ghost2'/>"),
         {L"In pass 1, \"ghost\" is not a shader name"}},
        {"vertex shader", fx(L"<pass vertex_shader='ghost'/>"), {L"In pass 0, \"ghost\" is not a shader name"}},
        {"pixel profile", fx(L"<pass pixel_shader='p9' vertex_shader='v9'/>"),
         {L"Pixel Shader \"p9\" profile is unknown: \"ps_9_9\"."}},
        {"vertex profile", fx(L"<pass pixel_shader='p' vertex_shader='v9' shape='ghost'/>"),
         {L"Vertex Shader \"v9\" profile is unknown: \"vs_9_9\"."}},
        {"shape", fx(L"<pass shape='ghost' texture_sampler_0='s'/>", L"<sampler name='s' texture='pic'/>"),
         {L"In pass 0, \"ghost\" is not a shape name"}},
        {"target named after a sampler only", fx(L"<pass render_target='s'/>", L"<sampler name='s' texture='pic'/>"),
         {L"In pass 0, \"s\" in not a render target name"}},
        {"output into output", fx(L"<pass texture_sampler_0='output'/>"),
         {L"In pass 0, render target \"output\" is used as input and output but is not double buffered."}},
        {"into a picture", fx(L"<pass render_target='pic'/>"), {L"In pass 0, texture \"pic\" is not a render target."}},
        {"reads its own target", fx(L"<pass render_target='rt' texture_sampler_0='rt'/>"),
         {L"In pass 0, render target \"rt\" is used as input and output but is not double buffered."}},
        {"reads its target through a sampler",
         fx(L"<pass render_target='rt' texture_sampler_0='other'/>", L"<sampler name='other' texture='rt'/>"),
         {L"In pass 0, render target \"rt\" is used as input and output but is not double buffered."}},
    });
    // Reading the output into a target, and a double-buffered target into itself, are sound.
    EXPECT_NE(ReadClean(fx(L"<pass render_target='rt' texture_sampler_0='output'/>"
                           L"<pass render_target='dbl' texture_sampler_0='dbl' texture_sampler_1='pic'/>")),
              nullptr);
}

TEST_F(ShaderFXPassReaderTest, OnlyTheFirstOfTwoFaultsIsLogged)
{
    // The variables are read before the passes, so the reserved name hides the bad fov further on.
    ExpectRefused(Fx(L"<variables><ui_variable display_name='D' variable_name='timer'/></variables>"
                     L"<shapes><preset_shape name='s'/></shapes>" +
                     OnePass(L"fov='x'")),
                  {L"Variable name: timer is reserved"});
    // Passes are read in order, and the fault in the first one ends the reading before the second
    // is looked at.
    ExpectRefused(Fx(L"<passes><pass cullmode='cw'/><pass fillmode='wire'/></passes>"),
                  {L"Unknown pass \"cullmode\": cw"});
    // Both shapes are unknown, and the cross-reference checks likewise stop at the first pass that
    // fails.
    ExpectRefused(Fx(L"<passes><pass shape='a'/><pass shape='b'/></passes>"),
                  {L"In pass 0, \"a\" is not a shape name"});
}

TEST_F(ShaderFXPassReaderTest, TheRequiredLevelComesFromTheProfilesUsed)
{
    // The expected levels are asked from the same function that knows the profiles, so the test
    // holds no level numbers of its own. Starting at -1 keeps a level that was never filled in
    // from passing as 0.
    std::int32_t ps20 = -1, vs20 = -1, ps30 = -1;
    ASSERT_TRUE(GPU::GetShaderProfileLevel(L"ps_2_0", ps20));
    ASSERT_TRUE(GPU::GetShaderProfileLevel(L"vs_2_0", vs20));
    ASSERT_TRUE(GPU::GetShaderProfileLevel(L"ps_3_0", ps30));
    const std::wstring shaders =
        L"<shaders><pixel_shader name='p2'><HLSL_code profile='ps_2_0'>x</HLSL_code></pixel_shader>"
        L"<pixel_shader name='p3'><HLSL_code profile='ps_3_0'>x</HLSL_code></pixel_shader>"
        L"<vertex_shader name='v2'><HLSL_code profile='vs_2_0'>x</HLSL_code></vertex_shader></shaders>";
    effect = ReadClean(Fx(shaders + OnePass()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetRequiredLevel(), 0);  // no pass uses a shader
    // Within one pass the higher level of its two shaders counts.
    effect = ReadClean(Fx(shaders + OnePass(L"pixel_shader='p2' vertex_shader='v2'")));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetRequiredLevel(), std::max(ps20, vs20));
    // The level is also the highest across the passes, so the second pass can raise what the first
    // one needs.
    effect = ReadClean(Fx(shaders + L"<passes><pass pixel_shader='p2'/><pass pixel_shader='p3'/></passes>"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetRequiredLevel(), std::max(ps20, ps30));
}

TEST_F(ShaderFXPassReaderTest, TheEffectKeepsItsIdNameAndCategory)
{
    // The id is four characters long and the blank is one of them, so it must reach the code
    // untrimmed.
    effect = ReadClean(Fx(OnePass(), L"id='AB D' name='Blur' category='Soft'"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetId(), MakeFourCC("AB D"));
    EXPECT_EQ(std::wstring(effect->GetName()), L"Blur");
    EXPECT_EQ(effect->GetCategoryName(), L"Soft");
    // A pass without shaders needs no GPU object; without a renderer there
    // is no processor.
    EXPECT_TRUE(effect->CreateGPUResources(nullptr));
    // Success of the call above does not mean that a program exists. A pass without shaders has
    // none, so callers have to expect null here.
    EXPECT_EQ(effect->GetProgram(0), nullptr);
    EXPECT_EQ(effect->CreateProcessor(), nullptr);
}

} // namespace
