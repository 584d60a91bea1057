// How an animation shape moves its time line from update to update: at a
// speed, locked to the tempo or towards a position, with the values taken
// from variables, channels or numbers. Times are handed in, so no clock
// runs; the animation's items draw nothing.
#include "tests/effects/AnimationFixture.h"

#include "effects/animation/AnimationObject.h"
#include "effects/shader/FXAnimationShape.h"
#include "effects/shader/FXVariable.h"
#include "tests/support/FakeControllerSource.h"
#include "tests/support/ScriptedTempoSource.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Make supplies the shape and its object, Run feeds them times and collects positions, and Set
// fills the lists that Run hands to every update. The fixture holds one shape at a time, so a
// reference returned by an earlier Make dangles after the next.
struct AnimationShapeUpdateTest : AnimationFixture {
    // A shape over one test item and cues of these lengths (four of 1 by
    // default), with its object made.
    FXAnimationShape& Make(const std::vector<std::wstring>& cues = {L"<Cue/>", L"<Cue/>", L"<Cue/>", L"<Cue/>"})
    {
        // The old object goes first, because replacing the shape also destroys the animation that
        // the shape owns.
        object.reset();
        shape = std::make_unique<FXAnimationShape>(Build({L"a"}, cues));
        object = shape->CreateGraphicalObject(nullptr, nullptr, IntSize());
        EXPECT_NE(object, nullptr);
        return *shape;
    }
    AnimationObject& Object() { return static_cast<AnimationObject&>(*object); }

    // The object's position after an update at each time.
    std::vector<double> Run(const std::vector<double>& times)
    {
        // Updates build on the state left by earlier ones, so a second Run on the same shape
        // carries on where the first ended.
        std::vector<double> positions;
        for (double t : times) {
            shape->Update(t, &effectVariables, &builtInVariables);
            positions.push_back(Object().position);
        }
        return positions;
    }
    static void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4) << "update " << i;
    }

    static void Set(FXVariableList& list, const std::wstring& name, float value)
    {
        // An existing variable is overwritten in place, so a name set again in each round of a
        // loop stays in the list once.
        if (FXVariable* variable = list.FindVariable(name)) {
            variable->value = value;
            return;
        }
        auto variable = std::make_unique<FXVariable>();
        variable->name = name;
        variable->value = value;
        list.Add(std::move(variable));
    }

    FXVariableList effectVariables;
    FXVariableList builtInVariables;
    std::unique_ptr<FXAnimationShape> shape;
    // Declared after shape so that it is destroyed before it, the same order Make keeps by hand.
    std::unique_ptr<GPU::GraphicalObject> object;
};

TEST_F(AnimationShapeUpdateTest, SpeedControlWithTheDefaultsRunsAtOnePointTwoFromZero)
{
    // The default speed yields 1.2 units per second: 0.5 s gives 0.6, and 4 s gives 4.8, which the
    // object shows as 4.8 - 4 = 0.8.
    Make();
    // The first update starts at 0 whatever the time; the object wraps.
    ExpectNear(Run({10.0, 10.5, 11.0, 13.0, 14.0}), {0.0, 0.6, 1.2, 3.6, 0.8});
    // The shape's own position keeps counting past the end of the time line.
    EXPECT_NEAR(shape->animationPosition, 4.8, 1e-4);
}

TEST_F(AnimationShapeUpdateTest, TheSpeedCurveStandsStillAtAHalfAndRunsBackwardsBelow)
{
    struct Case {
        float speed;
        double afterOneSecond;  // on a time line of 4
    };
    // The distance covered in one second is wrapped into the length of 4: 0.9 moves 4.8 and shows
    // 0.8, 1.0 moves 10.8 and shows 2.8, 0.0 moves -10.8 and shows 1.2. The curve is not one
    // straight line: 0.6 and 0.9 fit 12 units per step of 1 above a half, which would give 1.0 a
    // rate of 6.
    const Case cases[] = {
        {0.5f, 0.0}, {0.6f, 1.2}, {0.4f, 4.0 - 1.2}, {0.9f, 0.8}, {1.0f, 10.8 - 8.0}, {0.0f, 12.0 - 10.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // The text names a variable, whose value is looked up during the update. A new shape for
        // each case makes the update at 0.0 a first update again.
        Make().speed = L"pace";
        Set(effectVariables, L"pace", c.speed);
        ExpectNear(Run({0.0, 1.0}), {0.0, c.afterOneSecond});
    }
    // Backwards from 0 wraps to the end of the time line.
    Make().speed = L"0.4";
    ExpectNear(Run({0.0, 0.25}), {0.0, 4.0 - 0.3});
}

TEST_F(AnimationShapeUpdateTest, TempoLockMovesWholeUnitsPerBeat)
{
    // Nothing below is handed this source, so it has to stay alive for the runs to have a tempo.
    // At 120 BPM the half second between the updates is exactly one beat.
    ScriptedTempoSource tempo;  // 120 BPM
    struct Case {
        const wchar_t* bpmSync;
        float sync;  // the effect variable "sync"
        const wchar_t* speed;
        double afterHalfASecond;
    };
    // The two "sync" rows put the threshold for a variable between 0.49 and 0.5. When locked, the
    // expected movement agrees with k rounded up to a whole unit: 0.6 to 1, 1.2 to 2, -0.6 to 0.
    const Case cases[] = {
        {L"on", 0, L"0.55", 1.0},   // k = 0.6: one unit per beat
        {L"on", 0, L"0.6", 2.0},    // k = 1.2: two
        {L"on", 0, L"0.45", 0.0},   // k = -0.6 stands still
        {L"sync", 0.5f, L"0.55", 1.0},
        {L"sync", 0.49f, L"0.55", 0.3},  // unlocked: k = 0.6 per second
        {L"beat", 1, L"0.55", 0.3},      // no such variable
        {L"off", 1, L"0.55", 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpmSync << " " << c.sync << " " << c.speed);
        FXAnimationShape& s = Make();
        s.bpmSync = c.bpmSync;
        s.speed = c.speed;
        Set(effectVariables, L"sync", c.sync);
        ExpectNear(Run({3.0, 3.5}), {0.0, c.afterHalfASecond});
    }
    // The tempo lock reads effect variables only.
    Make().bpmSync = L"beat";
    Set(builtInVariables, L"beat", 1);
    shape->speed = L"0.55";
    ExpectNear(Run({0.0, 0.5}), {0.0, 0.3});
}

TEST_F(AnimationShapeUpdateTest, PositionControlJumpsOrTravelsAtTheFadeRates)
{
    // Position 1 maps to 0.001 before the end of the time line, which keeps it clear of the point
    // where the object wraps. Half of that is 1.9995.
    const double middle = (4.0 - 0.001) * 0.5;
    FXAnimationShape& jumping = Make();
    jumping.controlMode = FXAnimationShape::PositionControl;
    jumping.position = L"0.5";
    // The first update shows 0 in this mode too; without fades the second one jumps to the target.
    ExpectNear(Run({0.0, 0.1, 5.0}), {0.0, middle, middle});

    FXAnimationShape& fading = Make();
    fading.controlMode = FXAnimationShape::PositionControl;
    fading.position = L"0.5";
    fading.fadeIn = L"2";
    fading.fadeOut = L"1";
    // A fade is the time in seconds for one unit, so fadeIn 2 moves forwards at 0.5 per second.
    // The four seconds from 1.0 would lead to 3.0, but the travel ends at the target.
    ExpectNear(Run({0.0, 1.0, 2.0, 6.0}), {0.0, 0.5, 1.0, middle});
    // Back to a quarter at one unit per second, stopping there.
    fading.position = L"0.25";
    // fadeOut 1 sets the way back: 0.5 s takes off 0.5, and the next 1.5 s would pass the quarter
    // at 0.99975, where the travel stops.
    ExpectNear(Run({6.5, 8.0}), {middle - 0.5, middle / 2});
}

TEST_F(AnimationShapeUpdateTest, PositionsFoldIntoZeroToOne)
{
    const double length = 4.0 - 0.001;
    // The sign is dropped, so -0.25 lands on 0.25 and not on 0.75. A 1 or -1 stays at the end and
    // is not folded to 0.
    const struct {
        const wchar_t* position;
        double target;
    } cases[] = {
        {L"1.25", length * 0.25}, {L"-0.25", length * 0.25}, {L"1", length}, {L"-1", length}, {L"0", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position);
        FXAnimationShape& s = Make();
        s.controlMode = FXAnimationShape::PositionControl;
        s.position = c.position;
        ExpectNear(Run({0.0, 1.0}), {0.0, c.target});
    }
}

TEST_F(AnimationShapeUpdateTest, ValueSourcesTakeTheFirstRuleThatApplies)
{
    FakeControllerSource midi(L"midi", L"A");
    // The channel is found through the address text, so the source must live as long as inputs are
    // resolved.
    midi.GetChannel(L"x")->SetValue(0.3f, false);
    const std::wstring address = L"midi:A:x";
    struct Case {
        const char* what;
        std::wstring text;
        bool effect;   // "midi:A:x" is an effect variable of 0.7
        bool builtIn;  // and a built-in variable of 0.2
        float speed;
        float position;
        float fade;
    };
    // The first three rows take away one source at a time, so the next in line shows through. In
    // the later rows the variables exist, but under another name than the text, so they do not
    // match. The fallbacks are 0.6 for the speed, elapsed_time for the position and 0 for the
    // fades.
    const Case cases[] = {
        {"effect variable", address, true, true, 0.7f, 0.7f, 0.7f},
        {"built-in variable", address, false, true, 0.2f, 0.2f, 0.2f},
        {"channel, not for fades", address, false, false, 0.3f, 0.3f, 0.0f},
        {"number", L"0.8", true, true, 0.8f, 0.8f, 0.8f},
        {"nothing known", L"nothing", true, true, 0.6f, 0.35f, 0.0f},
        {"not a finite number", L"nan", true, true, 0.6f, 0.35f, 0.0f},
        {"infinite", L"inf", true, true, 0.6f, 0.35f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FXVariableList effect, builtIn;
        if (c.effect)
            Set(effect, address, 0.7f);
        if (c.builtIn)
            Set(builtIn, address, 0.2f);
        Set(builtIn, L"elapsed_time", 0.35f);  // the position's fallback
        FXAnimationShape& s = Make();
        s.speed = s.position = s.fadeIn = s.fadeOut = c.text;
        const AnimationShapeInputs in = ResolveAnimationShapeInputs(s, &effect, &builtIn);
        EXPECT_FLOAT_EQ(in.speed, c.speed);
        EXPECT_FLOAT_EQ(in.position, c.position);
        EXPECT_FLOAT_EQ(in.fadeIn, c.fade);
        EXPECT_FLOAT_EQ(in.fadeOut, c.fade);
    }

    // A variable gone NaN counts as none: the fallbacks apply.
    FXVariableList effect, builtIn;
    Set(effect, L"pace", kNaN);
    Set(builtIn, L"elapsed_time", 0.35f);
    FXAnimationShape& s = Make();
    s.speed = s.position = s.fadeIn = L"pace";
    const AnimationShapeInputs in = ResolveAnimationShapeInputs(s, &effect, &builtIn);
    EXPECT_FLOAT_EQ(in.speed, 0.6f);
    EXPECT_FLOAT_EQ(in.position, 0.35f);
    EXPECT_FLOAT_EQ(in.fadeIn, 0.0f);
}

TEST_F(AnimationShapeUpdateTest, NegativeFadesJumpAndANaNSpeedRunsAtTheDefault)
{
    FXAnimationShape& fade = Make();
    fade.controlMode = FXAnimationShape::PositionControl;
    fade.position = L"0.5";
    fade.fadeIn = L"-1";
    ExpectNear(Run({0.0, 0.1}), {0.0, (4.0 - 0.001) * 0.5});

    Make().speed = L"nan";
    ExpectNear(Run({0.0, 1.0}), {0.0, 1.2});
}

TEST_F(AnimationShapeUpdateTest, AnEmptyTimeLineStepsNothing)
{
    // Both time lines have a total length of 0, the first for want of cues, the second because its
    // cues take no time. The second records F, so a value still at the default 0.5 shows that no
    // record was applied.
    const std::vector<std::vector<std::wstring>> timeLines = {
        {},
        {L"<Cue length=\"0\" clear=\"true\">a.F=\"1\"</Cue>", L"<Cue length=\"0\">a.F=\"2\"</Cue>"},
    };
    for (const auto& cues : timeLines) {
        SCOPED_TRACE(cues.size());
        Make(cues);
        ExpectNear(Run({0.0, 1.0, 2.0}), {0.0, 0.0, 0.0});
        EXPECT_EQ(Object().toCue, nullptr);  // so nothing is cleared
        EXPECT_FLOAT_EQ(Object().itemProcessors.GetFirst()->FindProperty(L"F")->value.number, 0.5f);
    }
}

TEST_F(AnimationShapeUpdateTest, WithoutAnObjectNothingMoves)
{
    shape = std::make_unique<FXAnimationShape>(Build({L"a"}, {L"<Cue/>"}));
    shape->Update(1.0, nullptr, nullptr);
    // The start is not used up, so an update after an object is made still counts as the first.
    EXPECT_TRUE(shape->firstUpdate);
    EXPECT_EQ(shape->lastTime, 0.0);
}

TEST_F(AnimationShapeUpdateTest, ACopySharesTheAnimationAndStartsAgainAtZero)
{
    FXAnimationShape& original = Make();
    original.name = L"s";
    original.speed = L"0.9";
    // 0.9 is 4.8 units per second, so the original stands at 2.4 when it is copied, and the copy
    // must not take that over.
    Run({0.0, 0.5});
    std::unique_ptr<FXShape> clone = original.Clone();
    auto& copy = static_cast<FXAnimationShape&>(*clone);
    EXPECT_EQ(copy.GetKind(), FXShape::Animation);
    EXPECT_EQ(copy.name, L"s");
    EXPECT_EQ(copy.speed, L"0.9");
    EXPECT_EQ(copy.animation, original.animation);
    EXPECT_TRUE(original.OwnsAnimation());
    EXPECT_FALSE(copy.OwnsAnimation());
    EXPECT_TRUE(copy.firstUpdate);

    std::unique_ptr<GPU::GraphicalObject> own = copy.CreateGraphicalObject(nullptr, nullptr, IntSize());
    ASSERT_NE(own, nullptr);
    copy.Update(7.0, nullptr, nullptr);
    EXPECT_EQ(static_cast<AnimationObject&>(*own).position, 0.0);
    copy.Update(7.5, nullptr, nullptr);
    EXPECT_NEAR(static_cast<AnimationObject&>(*own).position, 2.4, 1e-4);
    // The original's object is not moved by the copy.
    EXPECT_NEAR(Object().position, 2.4, 1e-4);
    // The copy does not own the shared animation, so destroying it must leave the original's cues
    // in place.
    own.reset();
    clone.reset();
    EXPECT_EQ(original.animation->cues.GetCount(), 4);
}

} // namespace
