// Evaluate, and the animation shape's update around it, run every frame on
// the render thread, so they must not allocate.
// This program's global allocation functions count the allocations that
// the calling thread makes while counting is switched on.
#include "tests/effects/AnimationFixture.h"

#include "effects/shader/FXAnimationShape.h"
#include "effects/shader/FXVariable.h"

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free themselves; the compiler,
// seeing new and free meet once they are inlined, would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The nothrow forms too, so that every block these deletes free came from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (t_counting)
        ++t_allocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using EvaluateAllocationTest = AnimationFixture;

int AllocationsOf(AnimationItemProcessor& processor, double position)
{
    t_allocations = 0;
    t_counting = true;
    processor.Evaluate(position);
    t_counting = false;
    return t_allocations;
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
    // Variables, numbers and the fallbacks, at a speed and towards a position.
    shape.speed = L"pace";
    shape.bpmSync = L"on";
    shape.position = L"no-such-source";
    shape.fadeIn = L"0.5";
    for (std::int32_t mode : {FXAnimationShape::SpeedControl, FXAnimationShape::PositionControl}) {
        shape.controlMode = mode;
        // The first updates may make the services they ask.
        shape.Update(0.0, &effect, &builtIn);
        shape.Update(0.05, &effect, &builtIn);
        t_allocations = 0;
        t_counting = true;
        for (double t : {0.1, 0.2, 0.3})
            shape.Update(t, &effect, &builtIn);
        t_counting = false;
        EXPECT_EQ(t_allocations, 0) << "mode " << mode;
    }
}

} // namespace
