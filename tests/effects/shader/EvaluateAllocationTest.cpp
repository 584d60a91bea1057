// Evaluate, and the animation shape's update around it, run every frame on
// the render thread, so they must not allocate.
#include "tests/effects/AnimationFixture.h"
#include "tests/support/AllocationCounter.h"

#include "effects/shader/FXAnimationShape.h"
#include "effects/shader/FXVariable.h"
#include "tests/support/FakeControllerSource.h"

namespace {

using EvaluateAllocationTest = AnimationFixture;

int AllocationsOf(AnimationItemProcessor& processor, double position)
{
    AllocationCount count;
    processor.Evaluate(position);
    return count.Get();
}

TEST_F(EvaluateAllocationTest, SteppingAllocatesNothing)
{
    std::unique_ptr<Animation> animation =
        Build({L"a"}, {L"<Cue>a.F=\"0\" a.V2=\"0,0\" a.V3=\"0,0,0\" a.RGBA=\"0,0,0,0\" a.B=\"true\"</Cue>",
                       L"<Cue interpolate=\"true\">a.F=\"1\" a.V3=\"1,1,1\" a.T=\"a-text-longer-than-any-inline-buffer\"</Cue>",
                       L"<Cue>a.B=\"false\" a.T=\"another-text-no-longer-than-the-first\"</Cue>"});
    std::unique_ptr<AnimationItemProcessor> p = animation->items.GetFirst()->CreateProcessor(nullptr, animation.get());
    // The first pass over every cue may grow the text's buffer once.
    for (double position : {0.5, 1.5, 2.5})
        p->Evaluate(position);
    for (double position : {0.0, 0.25, 1.0, 1.75, 2.5, 2.99})
        EXPECT_EQ(AllocationsOf(*p, position), 0) << "position " << position;
    EXPECT_FLOAT_EQ(p->FindProperty(L"F")->value.number, 0.0f);
    EXPECT_EQ(AllocationsOf(*p, 0.25), 0);
    EXPECT_FLOAT_EQ(p->FindProperty(L"F")->value.number, 0.25f);
}

TEST_F(EvaluateAllocationTest, AShapeUpdateAllocatesNothing)
{
    FXAnimationShape shape(Build({L"a"}, {L"<Cue/>", L"<Cue interpolate=\"true\">a.F=\"1\" a.V2=\"3,4\"</Cue>"}));
    std::unique_ptr<GPU::GraphicalObject> object = shape.CreateGraphicalObject(nullptr, nullptr, IntSize());
    ASSERT_NE(object, nullptr);
    FXVariableList effect, builtIn;
    for (auto [list, name] : {std::pair{&effect, L"pace"}, std::pair{&builtIn, L"elapsed_time"}}) {
        auto variable = std::make_unique<FXVariable>();
        variable->name = name;
        variable->value = 0.7f;
        list->Add(std::move(variable));
    }
    FakeControllerSource midi(L"midi", L"A");
    midi.GetChannel(L"x")->SetValue(0.3f, false);
    // Variables, a channel, numbers and the fallbacks, at a speed and
    // towards a position.
    shape.bpmSync = L"on";
    shape.fadeIn = L"0.5";
    for (std::int32_t mode : {FXAnimationShape::SpeedControl, FXAnimationShape::PositionControl}) {
        shape.controlMode = mode;
        shape.speed = mode == FXAnimationShape::SpeedControl ? L"pace" : L"midi:A:x";
        shape.position = mode == FXAnimationShape::SpeedControl ? L"midi:A:x" : L"no-such-source";
        // The first updates may make the services they ask.
        shape.Update(0.0, &effect, &builtIn);
        shape.Update(0.05, &effect, &builtIn);
        AllocationCount count;
        for (double t : {0.1, 0.2, 0.3})
            shape.Update(t, &effect, &builtIn);
        EXPECT_EQ(count.Get(), 0) << "mode " << mode;
    }
}

} // namespace
