// What the gl tests of the shared GPU resources and the render-target pool
// share: an off-screen renderer on Mesa's software GL whose capabilities the
// level service keeps, the services textures need, and fresh singletons.
#pragma once

#include "tests/support/ServiceFixture.h"
#include "core/Memory.h"
#include "core/System.h"
#include "core/W32BlitterService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "platform/d3d9/TestControls.h"

#include <algorithm>
#include <memory>
#include <string>

struct GpuObjectsFixture : ServiceFixture {
    void SetUp() override
    {
        ServiceFixture::SetUp();
        DeleteSingleton<GPUResourceService>();
        DeleteSingleton<RenderTargetPool>();
        d3d9::test::ResetControls();
        Memory::Install(new WXWMemory);
        BlitterService::Install(new W32BlitterService);
        service = std::make_unique<GPU::ServiceD3D>();
        ASSERT_FALSE(service->errorFlag);
    }
    void TearDown() override
    {
        if (GPUResourceService* resources = GPUResourceService::PeekInstance())
            resources->ReleaseGpuResources();
        if (RenderTargetPool* pool = RenderTargetPool::PeekInstance())
            pool->ReleaseAll();
        renderer.reset();
        service.reset();
        DeleteSingleton<GPUResourceService>();
        DeleteSingleton<RenderTargetPool>();
        System::Uninstall();
        BlitterService::Uninstall();
        Memory::Uninstall();
        d3d9::test::ResetControls();
        ServiceFixture::TearDown();
    }
    // An off-screen renderer whose capabilities the level service keeps.
    GPU::Renderer* MakeRenderer(const d3d9::test::CapabilityProfile& profile = d3d9::test::DefaultProfile())
    {
        d3d9::test::Controls controls;
        controls.profile = profile;
        d3d9::test::SetControls(controls);
        DisplayProperties display;
        display.width = 320;
        display.height = 240;
        renderer.reset(service->CreateRenderer(display, IntSize(320, 240), {}));
        if (renderer)
            Level()->ApplyCaps(renderer->GetCaps());
        return renderer.get();
    }
    static GPUResourceService* Resources() { return GPUResourceService::GetInstance(); }
    static RenderTargetPool* Pool() { return RenderTargetPool::GetInstance(); }

    std::unique_ptr<GPU::ServiceD3D> service;
    std::unique_ptr<GPU::Renderer> renderer;
};
