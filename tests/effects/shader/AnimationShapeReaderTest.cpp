// The "animation_shape" element inside whole effect files: what it keeps,
// where it goes in the shape list, and the lines that refuse it.
#include "tests/effects/shader/ShaderFXFixture.h"

#include "effects/animation/Animation.h"

namespace {

using AnimationShapeReaderTest = ShaderFXFixture;

// Reads whole effect files with animation_shape elements and checks what is stored, how the shapes
// are ordered and which errors come out. The texts are built round the small animation here, one
// item and one cue, which WithShape puts in an effect unless a test passes other contents.
// AnimationShape then finds the shape by name in the effect that was read.
const std::wstring kAnimation =
    L"<Animation><Items><Item name='q' type='SimpleQuad'/></Items><Sequence><Cue/></Sequence></Animation>";

// An effect whose shapes hold one animation shape with these attributes and
// contents, and whose pass draws it when it is named "s".
std::wstring WithShape(const std::wstring& attributes, const std::wstring& contents = kAnimation)
{
    return ShaderFXFixture::Fx(L"<shapes><animation_shape " + attributes + L">" + contents +
                               L"</animation_shape></shapes>" + ShaderFXFixture::OnePass());
}

const FXAnimationShape* AnimationShape(const ShaderFXEffect& effect, const std::wstring& name)
{
    const FXShape* shape = effect.Shapes().FindShape(name);
    EXPECT_NE(shape, nullptr);
    EXPECT_TRUE(shape && shape->GetKind() == FXShape::Animation);
    // The static_cast checks nothing itself, so the kind is tested again here; the EXPECT lines
    // record a failure but do not stop the function.
    return shape && shape->GetKind() == FXShape::Animation ? static_cast<const FXAnimationShape*>(shape) : nullptr;
}

TEST_F(AnimationShapeReaderTest, AShapeWithoutControlsRunsAtTheDefaultSpeed)
{
    auto effect = ReadClean(WithShape(L"name='s'"));
    ASSERT_NE(effect, nullptr);
    const FXAnimationShape* shape = AnimationShape(*effect, L"s");
    ASSERT_NE(shape, nullptr);
    // Speed, position and the fades are kept as text, so their defaults are compared as strings.
    EXPECT_EQ(shape->controlMode, FXAnimationShape::SpeedControl);
    EXPECT_EQ(shape->bpmSync, L"off");
    EXPECT_EQ(shape->speed, L"0.6");
    EXPECT_EQ(shape->position, L"elapsed_time");
    EXPECT_EQ(shape->fadeIn, L"0");
    EXPECT_EQ(shape->fadeOut, L"0");
    EXPECT_TRUE(shape->OwnsAnimation());
    ASSERT_NE(shape->animation, nullptr);
    EXPECT_EQ(shape->animation->items.GetCount(), 1);
    // Reading only stores the description: the first update is still to come and no animation
    // object exists yet.
    EXPECT_TRUE(shape->firstUpdate);
    EXPECT_EQ(shape->animationObject, nullptr);
}

TEST_F(AnimationShapeReaderTest, AttributesAreKeptWholeAndPresetShapesComeFirst)
{
    // A hundred characters, well over the 63 allowed in a name, show that speed is not cut to that
    // length.
    const std::wstring longText(100, L'7');
    auto effect = ReadClean(
        Fx(L"<shapes><animation_shape name='walk' control_mode='position_control' bpm_sync='sync' speed='" +
           longText + L"' position='midi:0:cc:1' fade_in='2' fade_out='level'>" + kAnimation +
           L"</animation_shape><preset_shape name='box' type='cube'/>"
           L"<animation_shape name='" + std::wstring(63, L'n') + L"' control_mode='speed_control'>" + kAnimation +
           L"</animation_shape></shapes>" + OnePass(L"shape='walk'")));
    ASSERT_NE(effect, nullptr);
    const FXShapeList& shapes = effect->Shapes();
    // Three elements give a list of four, because index 0 holds a shape that is none of them. The
    // preset is written second yet comes out at 1, ahead of both animation shapes, which keep
    // their own order.
    ASSERT_EQ(shapes.GetCount(), 4);
    EXPECT_EQ(shapes.Get(1)->name, L"box");
    EXPECT_EQ(shapes.Get(2)->name, L"walk");
    EXPECT_EQ(shapes.Get(3)->name, std::wstring(63, L'n'));
    const FXAnimationShape* walk = AnimationShape(*effect, L"walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->controlMode, FXAnimationShape::PositionControl);
    EXPECT_EQ(walk->bpmSync, L"sync");
    EXPECT_EQ(walk->speed, longText);
    EXPECT_EQ(walk->position, L"midi:0:cc:1");
    EXPECT_EQ(walk->fadeIn, L"2");
    EXPECT_EQ(walk->fadeOut, L"level");
    EXPECT_EQ(AnimationShape(*effect, std::wstring(63, L'n'))->controlMode, FXAnimationShape::SpeedControl);
}

TEST_F(AnimationShapeReaderTest, RefusalsSayWhy)
{
    const std::wstring longName(64, L'n');
    // The name of 64 characters is one over the limit. In the last case 8 is the length of the
    // opening shapes tag, so the animation shape goes in front of fifteen presets and makes
    // sixteen elements.
    ExpectAll({
        {"no name", WithShape(L""), {L"Shape name not defined."}},
        {"a name too long", WithShape(L"name='" + longName + L"'"),
         {L"Name too long (at most 63 characters): \"" + longName + L"\""}},
        {"no Animation", WithShape(L"name='s'", L"<animation/>"),
         {L"Error parsing AnimationShape, Animation node not found"}},
        {"an animation that fails says only its own line",
         WithShape(L"name='s'", L"<Animation LoopMode='Loop'/>"), {L"Animation loop mode syntaxt error"}},
        {"an unknown control mode", WithShape(L"name='s' control_mode='position'"),
         {L"Unknown Animation Control Mode: position"}},
        {"one shape over the table",
         Fx(Numbered(L"shapes", L"<preset_shape name='p", L"' type='cube'/>", 15).insert(
                8, L"<animation_shape name='s'>" + kAnimation + L"</animation_shape>") +
            OnePass()),
         {L"Too many shapes (at most 15)"}},
    });
}

TEST_F(AnimationShapeReaderTest, ACopiedEffectSharesTheAnimation)
{
    auto effect = ReadClean(WithShape(L"name='s' speed='pace'"));
    ASSERT_NE(effect, nullptr);
    const FXAnimationShape* original = AnimationShape(*effect, L"s");
    // The copy has a shape object of its own but borrows the animation, which the original goes on
    // owning. Locals are destroyed in reverse order, so copy goes before effect and the owner
    // outlives the borrower.
    ShaderFXEffect copy(*effect);
    const FXAnimationShape* copied = AnimationShape(copy, L"s");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, original);
    EXPECT_EQ(copied->animation, original->animation);
    EXPECT_FALSE(copied->OwnsAnimation());
    EXPECT_EQ(copied->speed, L"pace");
}

} // namespace
