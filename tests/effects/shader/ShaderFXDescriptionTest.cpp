// The shader-effect descriptions: variables following their parameter over
// (fake) time, pass conditions, render-target sizes and privacy, and copies
// that leave their original alone.
#include "tests/effects/shader/ShaderFXFixture.h"

#include <cmath>
#include <limits>

namespace {

// The range and filters stay at their defaults, so a test that needs other limits sets them on its
// own variable.
std::unique_ptr<FXVariable> Variable(const std::wstring& name, float value)
{
    auto variable = std::make_unique<FXVariable>();
    variable->name = name;
    variable->value = value;
    return variable;
}

// The filter is a text that resolves to a number of seconds per unit of value: either a literal or
// the name of a variable, looked up in the effect's list before the built-in one. A text that
// gives no positive number means no filtering, and the value jumps to its target.
TEST(FXVariableUpdate, NormalVariablesFollowTheirTargetThroughTheFilters)
{
    FXVariableList effectVariables;
    effectVariables.Add(Variable(L"slow", 4.0f));
    FXVariableList builtIns;
    // The same name with another value shows which list wins: 4 seconds per unit moves 1 down to
    // 0.75 in one second, while 100 would only reach 0.99.
    builtIns.Add(Variable(L"slow", 100.0f));
    builtIns.Add(Variable(L"audio", 0.25f));

    struct Case {
        // A filter of 2 covers 1 / 2 of a unit in the one second, giving 0.5. A filter of 0.5
        // could cover 2 units, more than the distance of 1, so the value must stop at 0 and not
        // overshoot.
        const char* what;
        std::wstring filter;
        float value;  // after one update at t = 1 from value 1 at t = 0 towards 0
    } cases[] = {
        {"two seconds per unit", L"2", 0.5f},
        {"a slow filter stops at the target", L"0.5", 0.0f},
        {"empty jumps", L"", 0.0f},
        {"zero jumps", L"0", 0.0f},
        {"negative jumps", L"-1", 0.0f},
        {"NaN jumps", L"nan", 0.0f},
        {"a word that names nothing jumps", L"fast", 0.0f},
        {"the effect's variable first", L"slow", 0.75f},
        {"then a built-in variable", L"audio", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FXVariable down;
        // Only the value and filter are set here: the expected numbers also rely on a new variable
        // having a previous time of 0 and a range of 0 to 1.
        down.value = 1.0f;
        down.decreaseFilter = c.filter;
        down.Update(0.0f, 1.0f, &effectVariables, &builtIns);
        EXPECT_FLOAT_EQ(down.value, c.value);
        EXPECT_EQ(down.previousTime, 1.0f);
        EXPECT_FALSE(std::isnan(down.value));

        // The same filter going up, from 0 towards 1 in a range of 0 to 1.
        FXVariable up;
        up.value = 0.0f;
        up.increaseFilter = c.filter;
        up.Update(1.0f, 1.0f, &effectVariables, &builtIns);
        // Rising mirrors falling, so the distance moved is the same: where the fall ends at 0.75,
        // the rise ends at 0.25.
        EXPECT_FLOAT_EQ(up.value, 1.0f - c.value);
    }
}

// A range other than 0 to 1 shows that the filter counts in units of the variable's value, not in
// fractions of its range.
TEST(FXVariableUpdate, TheFilterMovesStepByStepAndNoTimeMovesNothing)
{
    FXVariable variable;
    variable.rangeMin = 10.0f;
    variable.rangeMax = 20.0f;
    variable.value = 20.0f;
    variable.decreaseFilter = L"2";
    variable.previousTime = 5.0f;
    variable.Update(0.0f, 5.0f, nullptr, nullptr);  // no time has passed
    EXPECT_EQ(variable.value, 20.0f);
    // Two seconds at 2 seconds per unit move the value by 1, from 20 to 19. Were the filter
    // relative to the range of 10, the same step would reach 10.
    variable.Update(0.0f, 7.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(variable.value, 19.0f);
    // The input 0.5 maps to a target of 10 + 0.5 * (20 - 10) = 15. The 93 seconds since the last
    // update would allow 46.5 units, so the value stops there.
    variable.Update(0.5f, 100.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(variable.value, 15.0f);
}

// Here the input selects a speed between the two increments, and each update adds that speed times
// the elapsed time to the value.
TEST(FXVariableUpdate, IncrementalVariablesMoveFromTheirSecondUpdate)
{
    FXVariable variable;
    variable.kind = FXVariable::Incremental;
    variable.incrementMin = -1.0f;
    variable.incrementMax = 3.0f;
    // The first update only records its time. Counting from time 0 would add 3 * 2 = 6 at once.
    variable.Update(1.0f, 2.0f, nullptr, nullptr);
    EXPECT_EQ(variable.value, 0.0f);
    EXPECT_EQ(variable.previousTime, 2.0f);
    // The speed is -1 + 1 * (3 - -1) = 3, and half a second of it adds 1.5.
    variable.Update(1.0f, 2.5f, nullptr, nullptr);  // speed 3
    EXPECT_FLOAT_EQ(variable.value, 1.5f);
    // An input of 0.25 gives -1 + 0.25 * 4 = 0, so time passes but the value stays.
    variable.Update(0.25f, 3.5f, nullptr, nullptr);  // speed 0
    EXPECT_FLOAT_EQ(variable.value, 1.5f);
    variable.Update(0.0f, 4.5f, nullptr, nullptr);  // speed -1
    EXPECT_FLOAT_EQ(variable.value, 0.5f);
}

// The effect's list is searched before the built-in one, and a comparison whose variable is in
// neither is false, whatever its operator.
TEST(FXPassConditionEvaluate, ComparesTheVariableOfEitherList)
{
    FXVariableList effectVariables;
    effectVariables.Add(Variable(L"level", 0.0f));
    FXVariableList builtIns;
    builtIns.Add(Variable(L"level", 0.9f));
    builtIns.Add(Variable(L"audio", 0.5f));
    // This refers to the variable inside the list, so the values assigned below are what the
    // condition reads.
    FXVariable& level = *effectVariables.FindVariable(L"level");

    FXPassCondition range;
    range.op = FXPassCondition::InRange;
    range.variableName = L"level";
    range.value = 0.2f;
    range.upperBound = 0.8f;
    // The lower bound belongs to the range and the upper one does not. The built-in variable of
    // the same name, at 0.9, would make each of these false, so the two true cases also prove that
    // the effect's variable is taken.
    const std::pair<float, bool> values[] = {{0.19f, false}, {0.2f, true}, {0.5f, true}, {0.8f, false}};
    for (const auto& [value, expected] : values) {
        level.value = value;
        EXPECT_EQ(range.Evaluate(&effectVariables, &builtIns), expected) << value;
    }

    // The variable is the left operand: Less with 0.6 asks whether 0.5 < 0.6.
    struct Case {
        FXPassCondition::Operator op;
        float value;
        bool expected;  // for a variable at 0.5
    } cases[] = {
        {FXPassCondition::Equal, 0.5f, true},        {FXPassCondition::Equal, 0.4f, false},
        {FXPassCondition::NotEqual, 0.5f, false},    {FXPassCondition::Greater, 0.5f, false},
        {FXPassCondition::GreaterOrEqual, 0.5f, true}, {FXPassCondition::Less, 0.6f, true},
        {FXPassCondition::LessOrEqual, 0.4f, false},
    };
    for (const Case& c : cases) {
        FXPassCondition condition;
        condition.op = c.op;
        condition.variableName = L"audio";  // only a built-in
        condition.value = c.value;
        EXPECT_EQ(condition.Evaluate(&effectVariables, &builtIns), c.expected) << c.op;
    }

    FXPassCondition ghost;
    // NotEqual is the telling operator here: a missing variable treated as some default number
    // could make it true.
    ghost.op = FXPassCondition::NotEqual;
    ghost.variableName = L"ghost";
    EXPECT_FALSE(ghost.Evaluate(&effectVariables, &builtIns));
    EXPECT_FALSE(ghost.Evaluate(nullptr, nullptr));
    FXPassCondition never;
    // Never and Always need no variable name, and Always holds even without any lists.
    never.op = FXPassCondition::Never;
    FXPassCondition always;
    always.op = FXPassCondition::Always;
    EXPECT_FALSE(never.Evaluate(&effectVariables, &builtIns));
    EXPECT_TRUE(always.Evaluate(nullptr, nullptr));
}

struct ShaderFXDescriptionTest : ShaderFXFixture {
    // Reads an effect with this one render target. The pass is there because an effect without one
    // is refused. The reference points into the effect kept by the fixture, so the next call
    // invalidates it.
    const FXTexture_RenderTarget& Target(const std::wstring& attributes)
    {
        effect = ReadClean(Fx(L"<textures><render_target name='t' " + attributes + L"/></textures>" + OnePass()));
        // Static, so that a failed read can still return a valid reference and the test goes on to
        // report its mismatches.
        static const FXTexture_RenderTarget none;
        return effect ? static_cast<const FXTexture_RenderTarget&>(*effect->Textures().FindTexture(L"t")) : none;
    }
    std::unique_ptr<ShaderFXEffect> effect;
};

// A size of 0 takes the output's size on that axis alone, and percentages are relative to the
// output. A target is private when its size differs from the output's, or when the private or
// double_buffered attribute asks for it.
TEST_F(ShaderFXDescriptionTest, RenderTargetSizesAndPrivacy)
{
    struct Case {
        std::wstring attributes;
        int width, height;  // on a 640 by 480 output
        bool isPrivate;
    } cases[] = {
        {L"", 640, 480, false},
        {L"size='0,0'", 640, 480, false},
        {L"size='0,0' private='true'", 640, 480, true},
        {L"size='0,0' double_buffered='true'", 640, 480, true},
        {L"size='100%,100%'", 640, 480, false},
        {L"size='50%,200%'", 320, 480, true},
        {L"size='256,0'", 256, 480, true},
        {L"size='1024,2048'", 1024, 2048, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes.begin(), c.attributes.end()));
        const FXTexture_RenderTarget& target = Target(c.attributes);
        int width = 0, height = 0;
        target.GetTargetSize(640, 480, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(target.IsPrivate(), c.isPrivate);
    }
}

// Each list is checked twice: the copy must hold equal contents, and then changes made through the
// copy must not show in the original.
TEST_F(ShaderFXDescriptionTest, ACopyHasListsOfItsOwn)
{
    WritePicture("pic.png");
    std::unique_ptr<ShaderFXEffect> original = ReadClean(
        Fx(L"<variables><ui_variable display_name='Level' variable_name='level' default='0.25'/></variables>"
           L"<shapes><preset_shape name='box' type='cube'/></shapes>"
           L"<textures><picture name='pic' file='pic.png' size='2,2'/><render_target name='rt' size='50%,50%'/>"
           L"</textures><samplers><sampler name='s' texture='pic'/></samplers>"
           L"<shaders><pixel_shader name='p'><HLSL_code profile='ps_2_0'>x</HLSL_code></pixel_shader></shaders>" +
           OnePass(L"pixel_shader='p' shape='box' render_target='rt' texture_sampler_1='s' condition='level == 1'")));
    ASSERT_NE(original, nullptr);
    // Kept as a pointer so that the test can later tell whether the original's text was moved or
    // replaced, not just whether it reads the same.
    const wchar_t* name = original->GetParameterName(0);

    ShaderFXEffect copy(*original);
    EXPECT_EQ(std::wstring(copy.GetName()), L"Test");
    EXPECT_EQ(copy.GetId(), original->GetId());
    EXPECT_EQ(copy.GetRequiredLevel(), original->GetRequiredLevel());
    EXPECT_EQ(copy.GetBitmap(1), original->GetBitmap(1));
    // The body declares only two textures; the other two come from reading the effect.
    ASSERT_EQ(copy.Textures().GetCount(), 4);
    // Every texture keeps its kind.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copy.Textures().Get(i)->GetKind(), original->Textures().Get(i)->GetKind());
    EXPECT_EQ(static_cast<const FXTexture_FromFile&>(*copy.Textures().FindTexture(L"pic")).path, Wide(dir.File("pic.png")));
    EXPECT_TRUE(static_cast<const FXTexture_RenderTarget&>(*copy.Textures().FindTexture(L"rt")).relativeSize);
    EXPECT_EQ(copy.Shapes().FindShape(L"box")->GetKind(), FXShape::Preset);

    // One change per list, reaching through pointers such as the pass's condition: an element
    // shared by both effects would carry its change into the original.
    copy.Variables().Get(0)->value = 0.9f;
    copy.Variables().Get(0)->SetDisplayName(L"Other");
    FXPass& pass = *copy.Passes().Get(0);
    pass.condition->value = 2.0f;
    pass.inputs[1] = L"changed";
    copy.Samplers().Get(0)->textureName = L"changed";
    copy.Shaders().Get(0)->code = L"changed";
    static_cast<FXPresetShape&>(*copy.Shapes().FindShape(L"box")).size[0] = 9.0f;
    copy.Textures().FindTexture(L"rt")->size[0] = 9.0f;

    EXPECT_EQ(original->Variables().Get(0)->value, 0.25f);
    // This compares addresses; the next line compares the text behind them.
    EXPECT_EQ(original->GetParameterName(0), name);
    EXPECT_EQ(std::wstring(name), L"Level");
    EXPECT_EQ(original->Passes().Get(0)->condition->value, 1.0f);
    EXPECT_EQ(original->Passes().Get(0)->inputs[1], L"s");
    EXPECT_EQ(original->Samplers().Get(0)->textureName, L"pic");
    EXPECT_EQ(original->Shaders().Get(0)->code, L"x");
    // The shape was given no size, so 1 is its default; the target's 0.5 below is its 50%.
    EXPECT_EQ(static_cast<const FXPresetShape&>(*original->Shapes().FindShape(L"box")).size[0], 1.0f);
    EXPECT_EQ(original->Textures().FindTexture(L"rt")->size[0], 0.5f);
}

} // namespace
