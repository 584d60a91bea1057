/*
 * Checks that a pool without Init lends nothing: its size is 0 by 0, Acquire gives null, and
 * Release, EndFrame and ReleaseAll can still be called.
 */
#include "gpu/targets/RenderTargetPool.h"
#include "tests/support/ServiceFixture.h"

namespace {

TEST(RenderTargetPool, BeforeInitNothingIsLent)
{
    // The pool is shared by the whole process, so one that another test initialised is dropped
    // first.
    DeleteSingleton<RenderTargetPool>();
    RenderTargetPool* pool = RenderTargetPool::GetInstance();
    EXPECT_EQ(pool->GetTargetSize(), IntSize(0, 0));
    EXPECT_EQ(pool->Acquire(L"Shader FX"), nullptr);
    EXPECT_EQ(pool->GetCount(), 0);
    pool->Release(nullptr);
    pool->EndFrame();
    pool->ReleaseAll();
    EXPECT_EQ(pool->GetCount(), 0);
    DeleteSingleton<RenderTargetPool>();
}

} // namespace
