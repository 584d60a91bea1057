// What the gl tests of the shared GPU resources and the render-target pool
// share: an off-screen renderer on Mesa's software GL whose capabilities the
// level service keeps, the services textures need, and fresh singletons.
#pragma once

#include "tests/support/ServiceFixture.h"
#include "core/Memory.h"
#include "core/system/System.h"
#include "core/pixels/W32BlitterService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "gpu/textures/Texture.h"
#include "gpu/textures/TextureToBitmapConverter.h"
#include "core/pixels/PixelBuffer.h"
#include "platform/d3d9/TestControls.h"

#include <algorithm>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

// Builds a GL test's world in layers and takes it down again: base services, memory and blitter,
// then the GPU service, and a renderer only once a test calls MakeRenderer. That call replaces the
// shared renderer, which ReadColours then uses to copy a texture back into plain numbers. Teardown
// runs the other way, emptying the resource service and the pool while the renderer still exists.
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
        // A fatal failure here makes gtest skip the test body but still run TearDown, which
        // therefore has to cope with a renderer that was never made.
        ASSERT_FALSE(service->errorFlag);
    }
    void TearDown() override
    {
        // Peeked and checked for null, as a test may never have used this service or the pool.
        if (GPUResourceService* resources = GPUResourceService::PeekInstance())
            resources->ReleaseGpuResources();
        if (RenderTargetPool* pool = RenderTargetPool::PeekInstance())
            pool->ReleaseAll();
        // The renderer goes before the service that created it.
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
    GPU::Renderer* MakeRenderer(const d3d9::test::CapabilityProfile& profile = d3d9::test::DefaultProfile(),
                                IntSize size = IntSize(320, 240))
    {
        d3d9::test::Controls controls;
        controls.profile = profile;
        // Set before CreateRenderer, so that the profile is in place when the renderer is made.
        d3d9::test::SetControls(controls);
        DisplayProperties display;
        display.width = size.width;
        display.height = size.height;
        // On a second call the new renderer is created before the old one is destroyed; pointers
        // from earlier calls then dangle.
        renderer.reset(service->CreateRenderer(display, size, {}));
        if (renderer)
            Level()->ApplyCaps(renderer->GetCaps());
        return renderer.get();
    }
    // The texture's colours read back from the card, 0xRRGGBB, top row
    // first; empty when the read-back fails.
    std::vector<std::uint32_t> ReadColours(GPU::Texture2D* texture)
    {
        std::vector<std::uint32_t> colours;
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(
            GPU::CreateTextureToBitmapConverter(renderer.get(), texture->size));
        PixelBuffer* picture = nullptr;
        if (!converter || converter->errorFlag || converter->Convert(texture, &picture) != GPU::kSuccess)
            return colours;
        for (int y = 0; y < picture->GetHeight(); ++y) {
            const std::uint8_t* row = picture->GetRow(y);
            // Four bytes a pixel, blue first, the fourth ignored: 10 20 30 FF (hex) gives
            // 0x302010.
            for (int x = 0; x < picture->GetWidth(); ++x)
                colours.push_back(std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 1]) << 8 | row[4 * x]);
        }
        return colours;
    }
    static GPUResourceService* Resources() { return GPUResourceService::GetInstance(); }
    static RenderTargetPool* Pool() { return RenderTargetPool::GetInstance(); }

    std::unique_ptr<GPU::ServiceD3D> service;
    std::unique_ptr<GPU::Renderer> renderer;
};
