// The blender element without a GPU: the key ramp it writes, which of its
// inputs it lends or hands to a recording transition for every case of
// position, preference, blend and mask mode and present pictures, and what
// its GPU set-up resets. What keying draws is tested on the GPU.
#include "core/Memory.h"
#include "core/pixels/PixelBuffer.h"
#include "engine/graph/BitmapPin.h"
#include "engine/graph/PVBlenderElement.h"
#include "engine/Preferences.h"
#include "gpu/GPULevelService.h"
#include "gpu/textures/Texture.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeGraphElement.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/RecordingTransition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs blender elements without a renderer, so what a blender decides shows as an address on its
// output pin or as a call recorded by the transition. Make connects a new blender to two fake
// sources and sets it up; Frame puts textures on those sources, runs Process once and returns what
// the output pin holds. The level service and the preferences are singletons, deleted before and
// after a test so that no setting reaches the next one. A test sets the level before Make, because
// set-up decides from it whether there is a key ramp.
struct BlenderElementTest : ::testing::Test {
    void SetUp() override
    {
        Memory::Install(new WXWMemory);
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<Preferences>();
    }
    void TearDown() override
    {
        // Blenders let go and are deleted first, while the singletons, the memory manager, the
        // pins and the transition they point at are still there.
        for (auto& blender : blenders)
            blender->ReleaseGPUResources();
        blenders.clear();
        DeleteSingleton<Preferences>();
        DeleteSingleton<GPULevelService>();
        Memory::Uninstall();
    }
    // The largest texture caps the key ramp's width: 4096 leaves it at 1024 columns, 512 narrows
    // it to 512. The level is forced last, once the caps are in.
    static void SetLevel(std::int32_t level, std::int32_t largestTexture = 4096)
    {
        GPUCaps caps;
        caps.TextureSizeMax = largestTexture;
        caps.NpotTextureSupport = true;
        GPULevelService::GetInstance()->ApplyCaps(caps);
        GPULevelService::GetInstance()->ForceLevel(level);
    }
    static void SetMaskOnA(bool on)
    {
        // The data is copied, changed in one field and set back whole, so the other preferences
        // keep their values.
        PreferencesData data = Preferences::GetInstance()->GetData();
        data.maskOnA = on;
        Preferences::GetInstance()->SetData(data);
    }
    // A blender set up (without a renderer) with the under and over sources
    // on its inputs.
    PVBlenderElement* Make(std::int32_t index)
    {
        // The vector may move its unique_ptrs as it grows but not the blenders they own, so
        // pointers from earlier calls stay valid until TearDown.
        blenders.push_back(std::make_unique<PVBlenderElement>(index));
        PVBlenderElement* blender = blenders.back().get();
        Pin::Connect(blender->GetUnderInput(), under.Output());
        Pin::Connect(blender->GetOverInput(), over.Output());
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(blender->CreateGPUResources(nullptr));
        return blender;
    }
    // One frame with these pictures on the inputs (null for none).
    GPU::Texture2D* Frame(PVBlenderElement* blender, GPU::Texture2D* first, GPU::Texture2D* second)
    {
        // A texture stays on its source's pin between calls, so both pins are set on every frame,
        // null included.
        under.Output()->SetTexture(first);
        over.Output()->SetTexture(second);
        blender->Process();
        return blender->GetOutput()->GetTexture();
    }
    // A pixel is four bytes and this reads the first one; the ramp test compares the other three
    // with it.
    static int Column(const PixelBuffer* ramp, int row, int i) { return ramp->GetRow(row)[4 * i]; }

    ScopedTrace<> trace;
    std::vector<std::string> log;
    FakeGraphElement under{"under", log};
    FakeGraphElement over{"over", log};
    // The tests compare only the addresses of these two textures.
    GPU::Texture2D t1{nullptr};
    GPU::Texture2D t2{nullptr};
    RecordingTransition transition;
    std::vector<std::unique_ptr<PVBlenderElement>> blenders;
};

TEST_F(BlenderElementTest, KeyRampIsOpaqueOutsideTheRangeAndClearInsideWithLinearEdges)
{
    SetLevel(2);
    PVBlenderElement* blender = Make(0);
    // The clear band is the centre plus and minus half the width, 0.45 to 0.55. The smooth value
    // is the length of each edge beyond it, down to 0.3 and up to 0.7.
    blender->SetMaskCenter(0.5f);
    blender->SetMaskWidth(0.1f);
    blender->SetMaskSmooth(0.15f);
    const PixelBuffer* ramp = blender->GetKeyRampPicture();
    ASSERT_NE(ramp, nullptr);
    ASSERT_EQ(ramp->GetWidth(), 1024);
    ASSERT_EQ(ramp->GetHeight(), 2);
    for (int i = 0; i < 1024; ++i) {
        SCOPED_TRACE(i);
        const float f = float(i) / 1024.0f;
        if (f < 0.3f || f > 0.7f) {
            EXPECT_EQ(Column(ramp, 0, i), 255);
        }
        if (f >= 0.45f && f <= 0.55f) {
            EXPECT_EQ(Column(ramp, 0, i), 0);
        }
        // Every byte of the pixel, in both rows.
        for (int byte = 0; byte < 4; ++byte) {
            EXPECT_EQ(ramp->GetRow(0)[4 * i + byte], Column(ramp, 0, i));
            EXPECT_EQ(ramp->GetRow(1)[4 * i + byte], Column(ramp, 0, i));
        }
    }
    // (0.45 - 0.375) / 0.15 is 0.5, and half of 255 is 127.5, which is stored as 127.
    EXPECT_EQ(Column(ramp, 0, 384), 127);  // 0.375, half-way down the lower edge
    EXPECT_EQ(Column(ramp, 0, 640), 127);  // 0.625, half-way up the upper edge

    // The setter rewrites the picture in place, so the pointer taken above shows the new edges.
    blender->SetMaskSmooth(0.0f);
    struct Case {
        int column;
        int value;
    };
    // Hard edges at 0.45 and 0.55.
    for (const Case& c : {Case{460, 255}, Case{461, 0}, Case{563, 0}, Case{564, 255}}) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Column(ramp, 0, c.column), c.value);
    }
}

TEST_F(BlenderElementTest, KeyRampIsWrittenOnlyWhenAMaskValueIsSet)
{
    SetLevel(2, 512);
    PVBlenderElement* blender = Make(1);
    const PixelBuffer* ramp = blender->GetKeyRampPicture();
    ASSERT_NE(ramp, nullptr);
    // As wide as the card allows, and written at set-up from the cell's
    // defaults rather than left as uncleared memory.
    EXPECT_EQ(ramp->GetWidth(), 512);
    // Column 0 stands for 0.0, outside the range, and column 256 of 512 for 0.5, its centre.
    EXPECT_EQ(Column(ramp, 0, 0), 255);
    EXPECT_EQ(Column(ramp, 0, 256), 0);

    blender->SetTransition(&transition);
    blender->SetMaskMode(PVBlenderElement::kMaskLuminance);
    blender->SetPosition(0.5f);
    // A mark that the ramp itself would not have here. It survives three rendered frames with a
    // mask mode on, because frames do not write the ramp, and goes as soon as a setter does.
    ramp->GetRow(0)[0] = 7;
    for (int frame = 0; frame < 3; ++frame)
        Frame(blender, &t1, &t2);
    EXPECT_EQ(transition.renders.size(), 3u);
    EXPECT_EQ(Column(ramp, 0, 0), 7);
    // The lower edge now starts at 0.5 - 0.1 - 0.15 = 0.25, so column 0 is still outside and is
    // written as 255.
    blender->SetMaskWidth(0.2f);
    EXPECT_EQ(Column(ramp, 0, 0), 255);
}

TEST_F(BlenderElementTest, DecisionTableOfBothBlenders)
{
    enum Outcome { kLendT1, kLendT2, kLendNothing, kRender };
    struct Case {
        const char* name;
        std::int32_t index;
        bool maskOnA;
        float x;
        std::int32_t blend;
        std::int32_t mask;
        bool hasT1;
        bool hasT2;
        Outcome outcome;
        bool secondReaches;  // when rendered: the over picture reaches the transition
    };
    // Blender 1 lends the under picture at 0 and, with blend 0 and mask 0, the over picture at 1,
    // even when that picture is null; its other cases render. Blender 0 goes by the preference:
    // on, an over picture is rendered even at position 0; off, it is lent whatever the position,
    // blend or mask. With only an under picture, blender 0 lends it, except with the preference
    // off at 1, where it renders.
    const Case cases[] = {
        {"1: nothing to mix", 1, false, 0.5f, 0, 0, false, false, kLendNothing, false},
        {"1: at 0", 1, false, 0.0f, 0, 0, true, true, kLendT1, false},
        {"1: at 0 keyed", 1, false, 0.0f, 0, 1, true, true, kLendT1, false},
        {"1: at 0 without T1", 1, false, 0.0f, 0, 0, false, true, kLendNothing, false},
        {"1: at 1", 1, false, 1.0f, 0, 0, true, true, kLendT2, false},
        {"1: at 1 without T2", 1, false, 1.0f, 0, 0, true, false, kLendNothing, false},
        {"1: at 1 adding", 1, false, 1.0f, 1, 0, true, true, kRender, true},
        {"1: at 1 keyed", 1, false, 1.0f, 0, 1, true, true, kRender, true},
        {"1: half-way", 1, false, 0.5f, 0, 0, true, true, kRender, true},
        {"1: half-way without T2", 1, false, 0.5f, 0, 0, true, false, kRender, false},
        {"1: half-way keyed without T2", 1, false, 0.5f, 0, 2, true, false, kRender, false},
        {"1: preference ignored", 1, true, 1.0f, 0, 0, true, true, kLendT2, false},
        {"0: nothing to mix", 0, true, 1.0f, 0, 0, false, false, kLendNothing, false},
        {"0 on: deck A", 0, true, 1.0f, 0, 0, true, true, kRender, true},
        {"0 on: deck A keyed", 0, true, 1.0f, 0, 2, true, true, kRender, true},
        {"0 on: deck A at 0", 0, true, 0.0f, 0, 0, true, true, kRender, true},
        {"0 on: deck A without background", 0, true, 1.0f, 0, 0, false, true, kRender, true},
        {"0 on: no deck A", 0, true, 1.0f, 0, 0, true, false, kLendT1, false},
        {"0 off: deck A", 0, false, 1.0f, 1, 1, true, true, kLendT2, false},
        {"0 off: deck A at 0", 0, false, 0.0f, 0, 0, true, true, kLendT2, false},
        {"0 off: only background at 0", 0, false, 0.0f, 0, 0, true, false, kLendT1, false},
        {"0 off: only background at 1", 0, false, 1.0f, 0, 0, true, false, kRender, false},
    };
    SetLevel(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMaskOnA(c.maskOnA);
        // The cases share one transition, so its record is emptied for the count below to be this
        // case's alone.
        transition.renders.clear();
        // A new blender for each case, so that no lent texture or mode carries over from the one
        // before.
        PVBlenderElement* blender = Make(c.index);
        blender->SetTransition(&transition);
        blender->SetPosition(c.x);
        blender->SetBlendMode(c.blend);
        blender->SetMaskMode(c.mask);
        GPU::Texture2D* shown = Frame(blender, c.hasT1 ? &t1 : nullptr, c.hasT2 ? &t2 : nullptr);
        if (c.outcome != kRender) {
            EXPECT_TRUE(transition.renders.empty());
            // The address has to be that of the source's own texture: lending hands it on without
            // a copy.
            EXPECT_EQ(shown, c.outcome == kLendT1 ? &t1 : c.outcome == kLendT2 ? &t2 : nullptr);
            continue;
        }
        ASSERT_EQ(transition.renders.size(), 1u);
        const RecordingTransition::Call& call = transition.renders[0];
        EXPECT_EQ(call.output, blender->GetOutputTarget());
        EXPECT_EQ(call.a, c.hasT1 ? &t1 : nullptr);
        // Asks only whether a second picture arrives, not which texture it is, so keyed and
        // unkeyed cases share the check.
        EXPECT_EQ(call.b != nullptr, c.secondReaches);
        EXPECT_EQ(call.position, c.x);
        // The transition is given the whole picture, from 0,0 to 1,1, at every position in the
        // table.
        EXPECT_EQ(call.from.x, 0.0f);
        EXPECT_EQ(call.from.y, 0.0f);
        EXPECT_EQ(call.to.x, 1.0f);
        EXPECT_EQ(call.to.y, 1.0f);
        EXPECT_EQ(shown, blender->GetOutputTarget());
    }
}

TEST_F(BlenderElementTest, WithoutATransitionTheOutputKeepsWhatItLent)
{
    SetLevel(2);
    PVBlenderElement* blender = Make(1);
    blender->SetTransition(&transition);
    // A new blender stands at position 0, so this frame lends the under picture.
    EXPECT_EQ(Frame(blender, &t1, &t2), &t1);
    blender->GetOutput()->Refresh();
    blender->SetTransition(nullptr);
    blender->SetPosition(1.0f);
    // With a transition, position 1 would lend the over picture, here null. The output still at t1
    // and still marked for refresh shows that Process left the pin alone.
    EXPECT_EQ(Frame(blender, &t2, nullptr), &t1);
    EXPECT_TRUE(blender->GetOutput()->NeedsRefresh());
    EXPECT_TRUE(transition.renders.empty());
}

TEST_F(BlenderElementTest, BelowLevelTwoTheMaskSettersDoNothing)
{
    SetLevel(1);
    PVBlenderElement* blender = Make(1);
    EXPECT_EQ(blender->GetKeyRampPicture(), nullptr);
    blender->SetMaskMode(PVBlenderElement::kMaskLuminance);
    // These values differ from the defaults checked below, so a setter that took effect would
    // show.
    blender->SetMaskCenter(0.2f);
    blender->SetMaskWidth(0.3f);
    blender->SetMaskSmooth(0.0f);
    EXPECT_EQ(blender->GetMaskMode(), PVBlenderElement::kMaskNone);
    EXPECT_EQ(blender->GetMaskCenter(), 0.5f);
    EXPECT_EQ(blender->GetMaskWidth(), 0.1f);
    EXPECT_EQ(blender->GetMaskSmooth(), 0.15f);
    // Still a pass-through at 1: no keying stands in the way.
    blender->SetTransition(&transition);
    blender->SetPosition(1.0f);
    EXPECT_EQ(Frame(blender, &t1, &t2), &t2);
    blender->SetPosition(0.5f);
    Frame(blender, &t1, &t2);
    ASSERT_EQ(transition.renders.size(), 1u);
    // Without keying, the over texture itself reaches the transition.
    EXPECT_EQ(transition.renders[0].b, &t2);
}

TEST_F(BlenderElementTest, MaskModesOutsideTheThreeChangeNothing)
{
    SetLevel(2);
    PVBlenderElement* blender = Make(0);
    // Starts from a mode other than none, so that a fall back to kMaskNone would show as well as a
    // bad value being taken.
    blender->SetMaskMode(PVBlenderElement::kMaskChrominance);
    for (std::int32_t mode : {-1, 3, 7}) {
        SCOPED_TRACE(mode);
        blender->SetMaskMode(mode);
        EXPECT_EQ(blender->GetMaskMode(), PVBlenderElement::kMaskChrominance);
    }
}

TEST_F(BlenderElementTest, GpuSetUpResetsBlendAndMaskModes)
{
    SetLevel(2);
    PVBlenderElement* first = Make(0);
    PVBlenderElement* second = Make(1);
    EXPECT_EQ(first->GetPosition(), 0.0f);
    first->SetTransition(&transition);
    // With a transition already set, the blend mode is passed on at once.
    first->SetBlendMode(TransitionBlendSubtract);
    EXPECT_EQ(transition.GetBlendMode(), TransitionBlendSubtract);
    first->SetMaskMode(PVBlenderElement::kMaskChrominance);
    first->SetMaskCenter(0.25f);

    // The first blender to let go deletes the shared keying set for both;
    // the next set-up makes it again.
    first->ReleaseGPUResources();
    EXPECT_FALSE(GetKeyingResources().created);
    // Released before the first is set up again, so the keying set seen below can only come from
    // that set-up.
    second->ReleaseGPUResources();
    ASSERT_TRUE(first->CreateGPUResources(nullptr));
    EXPECT_TRUE(GetKeyingResources().created);
    EXPECT_EQ(first->GetBlendMode(), TransitionBlendNormal);
    // The reset has to reach the transition too, or it would go on subtracting while the blender
    // reports normal.
    EXPECT_EQ(transition.GetBlendMode(), TransitionBlendNormal);
    EXPECT_EQ(first->GetMaskMode(), PVBlenderElement::kMaskNone);
    // The key range is the cell's to set again; it stays.
    EXPECT_EQ(first->GetMaskCenter(), 0.25f);
    EXPECT_EQ(first->GetTransition(), &transition);
}

TEST_F(BlenderElementTest, ATransitionSetLaterTakesTheBlendMode)
{
    SetLevel(2);
    PVBlenderElement* blender = Make(1);
    blender->SetBlendMode(TransitionBlendMaximum);
    // Still -1, because a blender without a transition only stores the mode; SetTransition hands
    // it over.
    EXPECT_EQ(transition.GetBlendMode(), -1);
    blender->SetTransition(&transition);
    EXPECT_EQ(transition.GetBlendMode(), TransitionBlendMaximum);
}

} // namespace
