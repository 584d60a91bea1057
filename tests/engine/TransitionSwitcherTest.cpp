// The fader-mode knob's choice of the crossfade's transition: each position,
// names the library does not hold, an empty library, an unmapped knob, and a
// shutdown that may come twice or without a start.
#include "control/TempoService.h"
#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineAdapter.h"
#include "engine/graph/PVGraph.h"
#include "engine/graph/PVGraphEvent.h"
#include "engine/Preferences.h"
#include "engine/TransitionSwitcher.h"
#include "engine/VisualHolds.h"
#include "gpu/GPULevelService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Differs from its siblings only by name. Render reports success without drawing and no GPU
// resource is made, so a library can be filled without a renderer.
class NamedTransition : public TransitionEffect {
public:
    explicit NamedTransition(const wchar_t* name) : TransitionEffect(name, 0) {}
    bool Render(GPU::Renderer*, GPU::Texture2D*, GPU::Texture2D*, GPU::Texture2D*, float, Vector2, Vector2) override
    {
        return true;
    }
    bool CreateGPUResources(GPU::Renderer*) override { return true; }
    void ReleaseGPUResources() override {}
};

struct TransitionSwitcherTest : ::testing::Test {
    void SetUp() override
    {
        // The fixture's members, the FADER_MODE mapping among them, are built before SetUp runs,
        // so this drop comes after them and clears only the singletons listed in DropSingletons.
        DropSingletons();
        GPULevelService::GetInstance()->ForceLevel(1);
        room.CreateStandardVariables();
    }
    void TearDown() override
    {
        // Shutdown takes the switcher off the fader's observers while the fader still exists. The
        // null check covers a run in which the switcher was never made or was already deleted.
        if (TransitionSwitcher* switcher = TransitionSwitcher::PeekInstance())
            switcher->Shutdown();
        DropSingletons();
    }
    // The switcher goes first, then the adapter, which may still point at a transition, and only
    // then the library that was given the transitions.
    static void DropSingletons()
    {
        DeleteSingleton<TransitionSwitcher>();
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<PVGraph>();
        DeleteSingleton<VisualHolds>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<Preferences>();
        DeleteSingleton<GPULevelService>();
    }
    // The library's transitions in order; the first is the knob's middle choice.
    static void FillLibrary(std::initializer_list<const wchar_t*> names)
    {
        // A failed ASSERT returns from FillLibrary only; the calling test goes on.
        for (const wchar_t* name : names)
            ASSERT_TRUE(TransitionLibrary::GetInstance()->AddTransition(new NamedTransition(name)));
    }
    void Turn(float value)
    {
        fader->SetValue(value, true);
        fader->Notify();
    }
    static const wchar_t* Current()
    {
        const TransitionEffect* t = EngineAdapter::GetInstance()->GetTransition();
        return t ? t->GetName() : L"(none)";
    }

    ScopedTrace<> trace;
    ScopedControlRoom room;
    // Initialised from room, so it must stay declared after it.
    Channel* fader = room.Map(L"FADER_MODE");
};

TEST_F(TransitionSwitcherTest, EachKnobPositionPicksItsTransition)
{
    // TRANSITION2 and TRANSITION3 keep their defaults, "Circular Mask" and
    // "Rectangular Mask".
    FillLibrary({L"Fade", L"Circular Mask", L"Rectangular Mask", L"Wipe"});
    // Wipe is the fourth transition and belongs to no knob position, so it can mark "nothing was
    // chosen".
    TransitionEffect* wipe = TransitionLibrary::GetInstance()->FindTransition(L"Wipe");
    ASSERT_TRUE(TransitionSwitcher::GetInstance()->Initialize());
    EXPECT_EQ(TransitionSwitcher::GetInstance()->GetChannel(), fader);

    // Positions are steps of 1/127: step 0 picks TRANSITION3, step 1 the library's first, step 2
    // TRANSITION2. Step 3, the top of the range (step 127) and a negative value must leave the
    // transition alone.
    const struct {
        float value;
        const wchar_t* chosen; // "Wipe": left as it was
    } cases[] = {
        {0.0f, L"Rectangular Mask"}, {1.0f / 127, L"Fade"}, {2.0f / 127, L"Circular Mask"},
        {3.0f / 127, L"Wipe"},       {1.0f, L"Wipe"},       {-0.5f, L"Wipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Without this reset, a case that changes nothing would show the choice of the case before
        // it.
        EngineAdapter::GetInstance()->SetTransition(wipe);
        fader->SetValue(0.5f, false); // so that every case is a change
        // Cleared after the move to 0.5, so that the lines compared below come from Turn alone.
        trace->Clear();
        Turn(c.value);
        EXPECT_STREQ(Current(), c.chosen);
        // Stays empty for the Wipe cases, which therefore also fail if the switcher traces an
        // update it did not make.
        std::vector<std::wstring> expected;
        if (std::wstring(c.chosen) != L"Wipe")
            expected.push_back(L"updating transition to " + std::wstring(c.chosen));
        EXPECT_EQ(trace->DebugLines(), expected);
    }
}

TEST_F(TransitionSwitcherTest, NamesTheLibraryLacksChangeNothing)
{
    // Each value asks for a name its library lacks. In the last case 2/127 asks for "Circular
    // Mask", TRANSITION2's default, while the library holds only the first and third choices.
    const struct {
        const char* what;
        std::vector<const wchar_t*> library;
        float value;
    } cases[] = {
        {"empty library, first transition", {}, 1.0f / 127},
        {"empty library, TRANSITION3", {}, 0.0f},
        {"TRANSITION2 not in the library", {L"Fade", L"Rectangular Mask"}, 2.0f / 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The library has to be rebuilt for each case, or the names of an earlier case would still
        // be found.
        DeleteSingleton<TransitionSwitcher>();
        DeleteSingleton<EngineAdapter>();
        DeleteSingleton<TransitionLibrary>();
        // FillLibrary takes an initializer list, which a vector cannot become, so the names go in
        // one at a time and keep their order.
        for (const wchar_t* name : c.library)
            FillLibrary({name});
        // Compared as a pointer, so the check also holds if a new adapter starts with no
        // transition at all.
        const TransitionEffect* before = EngineAdapter::GetInstance()->GetTransition();
        TransitionSwitcher::GetInstance()->Initialize();
        fader->SetValue(0.5f, false);
        trace->Clear();
        Turn(c.value);
        EXPECT_EQ(EngineAdapter::GetInstance()->GetTransition(), before);
        EXPECT_TRUE(trace->DebugLines().empty());
        // The next round deletes the switcher, so it must have left the fader's observers by then.
        TransitionSwitcher::GetInstance()->Shutdown();
    }
}

TEST_F(TransitionSwitcherTest, WithoutTheKnobNothingIsObservedAndShutdownIsSafe)
{
    TransitionSwitcher::GetInstance()->Shutdown(); // before any Initialize
    // Only the mapping goes; the channel itself lives on and can still be asked for its observers.
    // Initialize counts a missing knob as success, not as an error.
    room.room->ClearMappings();
    EXPECT_TRUE(TransitionSwitcher::GetInstance()->Initialize());
    EXPECT_EQ(TransitionSwitcher::GetInstance()->GetChannel(), nullptr);
    EXPECT_EQ(fader->CountObservers(), 0);
    TransitionSwitcher::GetInstance()->Shutdown();

    // The same channel is mapped again, and the next Initialize has to find it although the
    // earlier one found none.
    room.room->AddMapping(L"FADER_MODE", fader);
    TransitionSwitcher::GetInstance()->Initialize();
    TransitionSwitcher::GetInstance()->Initialize();
    EXPECT_EQ(fader->CountObservers(), 1) << "a second Initialize observes once";
    TransitionSwitcher::GetInstance()->Shutdown();
    TransitionSwitcher::GetInstance()->Shutdown();
    EXPECT_EQ(fader->CountObservers(), 0);
}

} // namespace
