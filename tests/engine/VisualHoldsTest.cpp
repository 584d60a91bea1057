// The engine's hold table: counts per visual, and holds taken and tested
// from the render thread and the user-interface thread at once.
#include "engine/VisualHolds.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeVisualSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct VisualHoldsTest : ::testing::Test {
    void SetUp() override { DeleteSingleton<VisualHolds>(); }
    void TearDown() override { DeleteSingleton<VisualHolds>(); }
    static VisualHolds* Holds() { return VisualHolds::GetInstance(); }
    FakeVisualSource a, b;
};

TEST_F(VisualHoldsTest, EachHoldNeedsItsOwnLetGo)
{
    EXPECT_FALSE(Holds()->IsHeld(&a));
    Holds()->Hold(&a);
    Holds()->Hold(&a);
    Holds()->Hold(&b);
    Holds()->LetGo(&a);
    EXPECT_TRUE(Holds()->IsHeld(&a)) << "held twice, let go once";
    Holds()->LetGo(&a);
    EXPECT_FALSE(Holds()->IsHeld(&a));
    EXPECT_TRUE(Holds()->IsHeld(&b)) << "visuals count apart";

    // A let-go too many leaves no debt that would swallow the next hold.
    Holds()->LetGo(&a);
    Holds()->Hold(&a);
    EXPECT_TRUE(Holds()->IsHeld(&a));

    Holds()->Hold(nullptr);
    Holds()->LetGo(nullptr);
    EXPECT_FALSE(Holds()->IsHeld(nullptr));
}

TEST_F(VisualHoldsTest, HoldsFromTwoThreadsKeepTheirCounts)
{
    // The render thread swaps its deck between two visuals while the
    // user-interface thread holds one of them for a queued event and asks
    // about both; a hold the user-interface thread keeps never lapses.
    VisualHolds* holds = Holds();
    holds->Hold(&b);
    std::atomic<bool> lapsed{false};
    std::thread render([&] {
        for (int i = 0; i < 20000; ++i) {
            holds->Hold(&a);
            holds->Hold(&b);
            holds->LetGo(&a);
            holds->LetGo(&b);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        holds->Hold(&a);
        if (!holds->IsHeld(&a) || !holds->IsHeld(&b))
            lapsed.store(true);
        holds->LetGo(&a);
    }
    render.join();
    EXPECT_FALSE(lapsed.load());
    EXPECT_FALSE(holds->IsHeld(&a));
    EXPECT_TRUE(holds->IsHeld(&b));
}

} // namespace
