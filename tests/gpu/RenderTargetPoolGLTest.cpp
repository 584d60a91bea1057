// The render-target pool on Mesa's software GL.
#include "tests/support/GpuObjectsFixture.h"
#include "gpu/targets/RenderTarget2D.h"

#include <set>
#include <vector>

namespace {

using PoolTest = GpuObjectsFixture;

TEST_F(PoolTest, PoolTargetsAreCreatedOnceAndReusedAfterTheFrame)
{
    ASSERT_NE(MakeRenderer(), nullptr);
    ASSERT_TRUE(Pool()->Init(renderer.get(), IntSize(64, 48)));
    std::vector<GPU::RenderTarget2D*> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(Pool()->Acquire(L"Shader FX"));
    // A set drops duplicates, so a size of 3 proves that no target was lent twice within the
    // frame.
    EXPECT_EQ(std::set<GPU::RenderTarget2D*>(first.begin(), first.end()).size(), 3u);
    for (GPU::RenderTarget2D* target : first) {
        ASSERT_NE(target, nullptr);
        EXPECT_FALSE(target->errorFlag);
        EXPECT_EQ(target->name, L"RTPOOL");
        EXPECT_EQ(target->size, IntSize(64, 48));
        EXPECT_EQ(target->formatKind, GPU::kFormatARGB32);
    }
    // Each creation leaves one trace line with the pool's new count, so the three numbers appear
    // once each.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(trace->Count(L"Added new RT in pool (" + std::to_wstring(n) + L")"), 1);

    // Ending the frame takes the lent targets back but keeps them. The trace is cleared so that
    // any creation after this point would show.
    Pool()->EndFrame();
    trace->Clear();
    std::vector<GPU::RenderTarget2D*> second;
    for (int i = 0; i < 3; ++i)
        second.push_back(Pool()->Acquire(L"Generator"));
    // The same targets come back in the same order, and the owner's name is now that of the latest
    // borrower.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Pool()->GetCount(), 3);
    EXPECT_EQ(std::wstring(Pool()->GetOwner(0)), L"Generator");
    EXPECT_TRUE(trace->Lines().empty());
}

TEST_F(PoolTest, ReleasedTargetsAreLentAgainWithinTheFrame)
{
    ASSERT_NE(MakeRenderer(), nullptr);
    Pool()->Init(renderer.get(), IntSize(32, 32));
    GPU::RenderTarget2D* a = Pool()->Acquire(L"Shader FX");
    GPU::RenderTarget2D* b = Pool()->Acquire(L"Shader FX");
    ASSERT_NE(b, nullptr);
    Pool()->Release(a);
    // Releasing a target twice has the effect of releasing it once.
    Pool()->Release(a);
    EXPECT_EQ(Pool()->GetInUse(0), 0);
    // A target made outside the pool, like a null pointer, is ignored by Release: b stays lent and
    // the pool does not take the stranger in.
    std::unique_ptr<GPU::RenderTarget2D> stranger(GPU::CreateRenderTarget2D(renderer.get(), IntSize(32, 32), GPU::kFormatARGB32, L"other"));
    Pool()->Release(stranger.get());
    Pool()->Release(nullptr);
    EXPECT_EQ(Pool()->GetInUse(1), 1);
    // The freed target is preferred to a new one, so the count stays at 2 although three were
    // asked for.
    EXPECT_EQ(Pool()->Acquire(L"Generator"), a);
    EXPECT_EQ(Pool()->GetCount(), 2);
}

TEST_F(PoolTest, AKeptTargetStaysLentOverFramesUntilReleased)
{
    ASSERT_NE(MakeRenderer(), nullptr);
    Pool()->Init(renderer.get(), IntSize(32, 32));
    GPU::RenderTarget2D* kept = Pool()->AcquireKept(L"Generator");
    ASSERT_NE(kept, nullptr);
    // An ordinary loan would end with the first of these calls. The kept one outlives both, so the
    // next Acquire has to make a second target.
    Pool()->EndFrame();
    Pool()->EndFrame();
    GPU::RenderTarget2D* lent = Pool()->Acquire(L"Shader FX");
    EXPECT_NE(lent, kept);
    Pool()->Release(kept);
    // The second target is still lent, so the released one is the only free one. It is now an
    // ordinary loan, which the next EndFrame ends.
    EXPECT_EQ(Pool()->Acquire(L"Shader FX"), kept);
    Pool()->EndFrame();
    // Lent for the frame once released: the next frame takes it back.
    EXPECT_EQ(Pool()->Acquire(L"Shader FX"), kept);
    EXPECT_EQ(Pool()->GetCount(), 2);
}

TEST_F(PoolTest, TheTwentyFirstTargetOfAFrameIsRefused)
{
    ASSERT_NE(MakeRenderer(), nullptr);
    Pool()->Init(renderer.get(), IntSize(16, 16));
    std::set<GPU::RenderTarget2D*> lent;
    for (int i = 0; i < RenderTargetPool::kMaxTargets; ++i)
        lent.insert(Pool()->Acquire(L"Shader FX"));
    // The literal 20 ties the test to the limit itself: a change of kMaxTargets has to be made
    // here on purpose.
    EXPECT_EQ(lent.size(), 20u);
    EXPECT_EQ(lent.count(nullptr), 0u);
    trace->Clear();
    // The refusal is quiet: null comes back, the count stays and no trace line is written.
    EXPECT_EQ(Pool()->Acquire(L"Shader FX"), nullptr);
    EXPECT_EQ(Pool()->GetCount(), 20);
    EXPECT_TRUE(trace->Lines().empty());
    Pool()->EndFrame();
    // Null is known not to be in the set, so finding the result there proves that a real target of
    // the last frame was lent again.
    EXPECT_EQ(lent.count(Pool()->Acquire(L"Generator")), 1u);
}

TEST_F(PoolTest, TargetsThatCannotBeMadeAreNotCounted)
{
    d3d9::test::CapabilityProfile profile = d3d9::test::DefaultProfile();
    // The device refuses textures of this size, so creation fails there, while the size 0 by 0
    // needs no such help to fail. In both cases the failed target must not take up one of the
    // pool's places.
    profile.refusedTextureSizes = {{100, 100}};
    ASSERT_NE(MakeRenderer(profile), nullptr);
    for (IntSize size : {IntSize(0, 0), IntSize(100, 100)}) {
        Pool()->Init(renderer.get(), size);
        EXPECT_EQ(Pool()->Acquire(L"Shader FX"), nullptr);
        EXPECT_EQ(Pool()->GetCount(), 0);
    }
}

TEST_F(PoolTest, ReleaseAllDeletesEveryTarget)
{
    ASSERT_NE(MakeRenderer(), nullptr);
    Pool()->Init(renderer.get(), IntSize(40, 30));
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Pool()->Acquire(L"Shader FX"), nullptr);
    // Cleared after the targets were made, so that only the lines of the deletion are counted.
    trace->Clear();
    Pool()->ReleaseAll();
    EXPECT_EQ(trace->Count(L"RenderTarget2D 40x30 DELETED"), 3);
    // Initialised again at the same size, the pool starts empty: no deleted target may be left in
    // its list.
    Pool()->Init(renderer.get(), IntSize(40, 30));
    EXPECT_EQ(Pool()->GetCount(), 0);
}

} // namespace
