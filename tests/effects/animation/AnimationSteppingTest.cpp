/*
 * Checks how a position on an animation's time line becomes property values. SearchCues turns the
 * position into a pair of cues and a factor between them, and an item's processor uses Evaluate to
 * write the resulting values into its own copies of the item's properties. The tests build small
 * animations from cue markup, make processors over their items and compare the values at chosen
 * positions. An animation has to outlive the processors made from it. Positions may be evaluated
 * in any order, and several tests go back to an earlier one on the same processor.
 */
#include "tests/effects/AnimationFixture.h"

#include <array>

namespace {

using AnimationSteppingTest = AnimationFixture;

// The index of a cue in its animation, -1 for none.
int IndexOf(Animation& animation, const AnimationCue* cue)
{
    // Cues are compared by address, so two cues with equal contents still get different indices. A
    // null cue matches none and ends as -1.
    int i = 0;
    IteratorPtr<AnimationCue> it(animation.cues.CreateIterator());
    for (; !it->IsDone(); it->Next(), ++i)
        if (it->Current() == cue)
            return i;
    return -1;
}

// A position and the span expected for it: the indices of the cue being left and the cue headed
// for, and the share of the first one's length that has passed.
struct SearchCase {
    double position;
    int from;
    int to;
    float factor;
};

void ExpectSearch(Animation& animation, const std::vector<SearchCase>& cases)
{
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        const CueSpan span = animation.SearchCues(c.position);
        EXPECT_EQ(IndexOf(animation, span.from), c.from);
        EXPECT_EQ(IndexOf(animation, span.to), c.to);
        EXPECT_FLOAT_EQ(span.factor, c.factor);
    }
}

TEST_F(AnimationSteppingTest, CueSearchOverThreeCuesWithoutLengths)
{
    for (std::int32_t mode : {Animation::LoopRepeat, Animation::LoopPingPong, Animation::LoopOnce}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<Animation> animation = Build({L"a"}, {L"<Cue/>", L"<Cue/>", L"<Cue/>"}, mode);
        // A cue without a length counts as 1, so three make 3.0.
        EXPECT_DOUBLE_EQ(animation->GetLength(), 3.0);
        // A position on a boundary still belongs to the earlier cue: 1.0 is the end of the first
        // span with factor 1, not the start of the second with factor 0.
        ExpectSearch(*animation, {{0.0, 0, 1, 0.0f}, {0.25, 0, 1, 0.25f}, {1.0, 0, 1, 1.0f}, {1.5, 1, 2, 0.5f},
                                  {2.0, 1, 2, 1.0f}});
        // During the last cue a looping animation heads back to the first
        // (ping-pong alike, no reversal); one played once holds the last.
        if (mode == Animation::LoopOnce)
            ExpectSearch(*animation, {{2.5, 2, 2, 1.0f}, {2.999, 2, 2, 1.0f}});
        else
            ExpectSearch(*animation, {{2.5, 2, 0, 0.5f}, {2.75, 2, 0, 0.75f}});
    }
}

TEST_F(AnimationSteppingTest, CueSearchWithUnevenAndZeroLengths)
{
    std::unique_ptr<Animation> animation =
        Build({L"a"}, {L"<Cue length=\"0\"/>", L"<Cue length=\"2\"/>", L"<Cue length=\"0.5\"/>"});
    EXPECT_DOUBLE_EQ(animation->GetLength(), 2.5);
    // A cue of length 0 spans just its own start, so 0.0 is already its end, with factor 1 and no
    // division by the length. Then 1.0 is 1.0 / 2 into the second cue, and 2.25 is 0.25 / 0.5 into
    // the third, which heads back to the first.
    ExpectSearch(*animation, {{0.0, 0, 1, 1.0f}, {1.0, 1, 2, 0.5f}, {2.25, 2, 0, 0.5f}});

    std::unique_ptr<Animation> single = Build({L"a"}, {L"<Cue length=\"2\"/>"});
    // A lone looping cue is its own target, and the factor still runs: 0.5 / 2 = 0.25. Played
    // once, it is held at factor 1.
    ExpectSearch(*single, {{0.5, 0, 0, 0.25f}});
    single->loopMode = Animation::LoopOnce;
    ExpectSearch(*single, {{0.5, 0, 0, 1.0f}});

    // Without cues there is nothing to point to, so both ends are null and callers have to check
    // before using them.
    Animation empty;
    const CueSpan none = empty.SearchCues(0.0);
    EXPECT_EQ(none.from, nullptr);
    EXPECT_EQ(none.to, nullptr);
    EXPECT_EQ(empty.GetLength(), 0.0);
}

// The processor of the named test item (the n-th of that name).
std::unique_ptr<AnimationItemProcessor> ProcessorOf(Animation& animation, int index = 0)
{
    // The index counts the items in list order and must be below their number, since Next is not
    // checked against the end.
    IteratorPtr<AnimationItem> it(animation.items.CreateIterator());
    for (int i = 0; i < index; ++i)
        it->Next();
    return it->Current()->CreateProcessor(nullptr, &animation);
}

float F(AnimationItemProcessor& p)
{
    // The property must exist, because the result of the lookup is used unchecked.
    return p.FindProperty(L"F")->value.number;
}

struct StepCase {
    double position;
    float f;
    bool b;
    const wchar_t* t;
};

// One processor goes through all rows in turn, so a row also shows that nothing lingers from the
// position before it.
void ExpectSteps(AnimationItemProcessor& processor, const std::vector<StepCase>& cases)
{
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        processor.Evaluate(c.position);
        EXPECT_FLOAT_EQ(F(processor), c.f);
        EXPECT_EQ(processor.FindProperty(L"B")->value.flag, c.b);
        EXPECT_EQ(processor.FindProperty(L"T")->value.text, c.t);
    }
}

TEST_F(AnimationSteppingTest, WithoutInterpolationValuesJumpAsSoonAsTheCueIsLeft)
{
    std::unique_ptr<Animation> animation = Build({L"a"}, {
                                                             L"<Cue>a.F=\"0\" a.B=\"false\" a.T=\"one\"</Cue>",
                                                             L"<Cue>a.F=\"1\" a.B=\"true\" a.T=\"two\"</Cue>",
                                                             L"<Cue>a.F=\"2\" a.B=\"false\" a.T=\"three\"</Cue>",
                                                         });
    std::unique_ptr<AnimationItemProcessor> p = ProcessorOf(*animation);
    // At factor 0 the cue being left still shows; any factor above that gives the target's values.
    // The default mode loops, so 2.5 already shows the first cue, and the last row returns to 0.0
    // to show that going backwards works the same.
    ExpectSteps(*p, {{0.0, 0.0f, false, L"one"},
                     {0.25, 1.0f, true, L"two"},
                     {0.999, 1.0f, true, L"two"},
                     {1.5, 2.0f, false, L"three"},
                     {2.5, 0.0f, false, L"one"},
                     {0.0, 0.0f, false, L"one"}});
}

TEST_F(AnimationSteppingTest, InterpolationBlendsNumbersAndSwitchesBoolsAndTextsAtOnce)
{
    std::unique_ptr<Animation> animation =
        Build({L"a"}, {
                          L"<Cue length=\"2\">a.F=\"0\" a.V3=\"0,0,0\" a.B=\"false\" a.T=\"one\"</Cue>",
                          L"<Cue interpolate=\"true\">a.F=\"1\" a.V3=\"4,-4,8\" a.B=\"true\" a.T=\"two\"</Cue>",
                      });
    std::unique_ptr<AnimationItemProcessor> p = ProcessorOf(*animation);
    // The target cue decides whether a span blends, here the second one. The first lasts 2, so 0.5
    // is a quarter of the way. Bool and text take the target's value even at 0.0, where the number
    // still shows 0, unlike in a span that jumps.
    ExpectSteps(*p, {{0.0, 0.0f, true, L"two"}, {0.5, 0.25f, true, L"two"}, {1.0, 0.5f, true, L"two"},
                     {1.999, 0.9995f, true, L"two"}});
    p->Evaluate(0.5);
    const Vector3 v = p->FindProperty(L"V3")->value.vector3;
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
    // c1 does not interpolate: the way back from c2 jumps.
    ExpectSteps(*p, {{2.5, 0.0f, false, L"one"}});
}

TEST_F(AnimationSteppingTest, LastCueHoldsOnceAndHeadsBackToTheFirstWhenLooping)
{
    const std::vector<std::wstring> cues = {L"<Cue interpolate=\"true\">a.F=\"0\"</Cue>",
                                            L"<Cue interpolate=\"true\">a.F=\"1\"</Cue>"};
    // Each cue lasts 1, so 1.25 is a quarter into the second. Looping, it blends from 1 towards 0
    // and gives 0.75; played once, it holds 1.
    const struct {
        std::int32_t mode;
        float atQuarter;
        float atHalf;
    } cases[] = {{Animation::LoopOnce, 1.0f, 1.0f}, {Animation::LoopRepeat, 0.75f, 0.5f}, {Animation::LoopPingPong, 0.75f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<Animation> animation = Build({L"a"}, cues, c.mode);
        std::unique_ptr<AnimationItemProcessor> p = ProcessorOf(*animation);
        p->Evaluate(0.5);
        EXPECT_FLOAT_EQ(F(*p), 0.5f);
        p->Evaluate(1.25);
        EXPECT_FLOAT_EQ(F(*p), c.atQuarter);
        p->Evaluate(1.5);
        EXPECT_FLOAT_EQ(F(*p), c.atHalf);
    }
}

TEST_F(AnimationSteppingTest, SparseRecordsCarryOnAndUnwrittenPropertiesKeepTheirDefaults)
{
    std::unique_ptr<Animation> animation = Build({L"a"}, {
                                                             L"<Cue>a.V3=\"7,8,9\"</Cue>",
                                                             L"<Cue>a.F=\"1\"</Cue>",
                                                             L"<Cue/>",
                                                             L"<Cue interpolate=\"true\"/>",
                                                         });
    std::unique_ptr<AnimationItemProcessor> p = ProcessorOf(*animation);
    // The positions cover the start and the inside of each of the four spans, the wrap included.
    // V3 is recorded in the first cue alone, RGBA and V2 in none.
    for (double position : {0.0, 0.5, 1.5, 2.5, 3.5}) {
        SCOPED_TRACE(position);
        p->Evaluate(position);
        const Vector3 v3 = p->FindProperty(L"V3")->value.vector3;
        EXPECT_EQ(v3.x, 7.0f);
        EXPECT_EQ(v3.z, 9.0f);
        const Vector4 rgba = p->FindProperty(L"RGBA")->value.vector4;
        EXPECT_EQ(rgba, Vector4(1, 1, 1, 1));
        const Vector2 v2 = p->FindProperty(L"V2")->value.vector2;
        EXPECT_EQ(v2.y, 2.0f);
    }
    // F: default 0.5 at c1, recorded 1 at c2, carried through c3 and c4.
    p->Evaluate(0.0);
    EXPECT_FLOAT_EQ(F(*p), 0.5f);
    p->Evaluate(0.5);
    EXPECT_FLOAT_EQ(F(*p), 1.0f);
    p->Evaluate(2.5);  // c3 towards c4, which interpolates between two equal values
    EXPECT_FLOAT_EQ(F(*p), 1.0f);
    // At the wrap c1 shows its own value: here the default, since c1 records no F.
    p->Evaluate(3.5);
    EXPECT_FLOAT_EQ(F(*p), 0.5f);
}

TEST_F(AnimationSteppingTest, AtTheWrapTheFirstCueShowsItsOwnRecord)
{
    std::unique_ptr<Animation> animation = Build({L"a"}, {
                                                             L"<Cue interpolate=\"true\">a.F=\"-1\"</Cue>",
                                                             L"<Cue>a.F=\"3\"</Cue>",
                                                             L"<Cue/>",
                                                         });
    std::unique_ptr<AnimationItemProcessor> p = ProcessorOf(*animation);
    // The third cue records nothing and carries 3 on from the second. A quarter of the way back to
    // the first, the blend is 2.25 - 0.25 = 2.
    p->Evaluate(2.25);
    EXPECT_FLOAT_EQ(F(*p), 3.0f * 0.75f - 1.0f * 0.25f);
}

TEST_F(AnimationSteppingTest, TwoItemsOfOneNameFollowTheSameRecords)
{
    // Records address items by name, so both items called a follow them although their types
    // differ. CustomQuad declares no Pos, yet the record of a.Pos does not make reading fail.
    std::unique_ptr<Animation> animation =
        Read(L"<Animation><Items><Item name=\"a\" type=\"SimpleQuad\"/><Item name=\"a\" type=\"CustomQuad\"/>"
             L"<Item name=\"b\" type=\"SimpleQuad\"/></Items><Sequence>"
             L"<Cue>a.RGBA=\"0,0.5,0,1\" a.Visible=\"false\"</Cue><Cue>a.Pos=\"1,1,1\"</Cue></Sequence></Animation>");
    ASSERT_TRUE(animation);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        IteratorPtr<AnimationItem> it(animation->items.CreateIterator());
        for (int i = 0; i < index; ++i)
            it->Next();
        // The processor is built directly over the chosen item, with no device, and reads the
        // records that apply to that item's name.
        NullProcessor p(nullptr, animation.get(), it->Current());
        p.Evaluate(0.0);
        EXPECT_EQ(p.FindProperty(L"RGBA")->value.vector4, Vector4(0, 0.5f, 0, 1));
        EXPECT_FALSE(p.FindProperty(L"Visible")->value.flag);
    }
    // The third item has a name that no record uses, so it must keep its declared defaults.
    IteratorPtr<AnimationItem> it(animation->items.CreateIterator());
    it->Next();
    it->Next();
    NullProcessor other(nullptr, animation.get(), it->Current());
    other.Evaluate(0.0);
    EXPECT_EQ(other.FindProperty(L"RGBA")->value.vector4, Vector4(1, 1, 1, 1));
    EXPECT_TRUE(other.FindProperty(L"Visible")->value.flag);
}

TEST_F(AnimationSteppingTest, ProcessorStartsFromTheDeclaredDefaultsAndKeepsThemWithoutATimeLine)
{
    // No cues and a single cue of length 0 both give a time line of length 0. Evaluate then
    // applies nothing, so the recorded 9 must not show up.
    for (const std::vector<std::wstring>& cues :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"<Cue length=\"0\">a.F=\"9\"</Cue>"}}) {
        std::unique_ptr<Animation> animation = Build({L"a"}, cues);
        std::unique_ptr<AnimationItemProcessor> p = ProcessorOf(*animation);
        ASSERT_EQ(p->properties.GetCount(), 6);
        EXPECT_EQ(p->properties.GetFirst()->name, L"F");
        EXPECT_EQ(p->FindProperty(L"T")->value.text, L"none");
        EXPECT_FALSE(p->FindProperty(L"Missing"));
        p->Evaluate(0.0);
        EXPECT_FLOAT_EQ(F(*p), 0.5f);
    }
}

TEST_F(AnimationSteppingTest, EvaluateChangesOnlyTheProcessorsCopies)
{
    std::unique_ptr<Animation> animation = Build({L"a"}, {L"<Cue>a.F=\"4\"</Cue>", L"<Cue/>"});
    std::unique_ptr<AnimationItemProcessor> first = ProcessorOf(*animation);
    std::unique_ptr<AnimationItemProcessor> second = ProcessorOf(*animation);
    // Each processor holds its own values, so this must reach neither the second processor nor the
    // item whose defaults both started from.
    first->Evaluate(0.0);
    EXPECT_FLOAT_EQ(F(*first), 4.0f);
    EXPECT_FLOAT_EQ(F(*second), 0.5f);
    EXPECT_FLOAT_EQ(animation->items.GetFirst()->FindProperty(L"F")->value.number, 0.5f);
}

} // namespace
