// What the geometry tests on Mesa's software GL share: off-screen renderers
// of a given size, textures filled from packed pixels, render targets, and
// the back buffer and targets read as Direct3D locks them.
#pragma once

#include "gpu/d3d/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/textures/Texture.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A texture of the tests: a dynamic device texture of its own.
class OwnedTextureImpl : public GPU::TextureImpl {
public:
    // Takes over the reference that CreateTexture handed out, without adding one. The destructor
    // gives it back, so the caller must not release the texture itself.
    OwnedTextureImpl(GPU::Texture* texture, GPU::Renderer* renderer, d3d9::Texture* deviceTexture)
        : TextureImpl(texture, renderer), m_deviceTexture(deviceTexture)
    {
    }
    ~OwnedTextureImpl() override { m_deviceTexture->Release(); }
    d3d9::Texture* GetDeviceTexture() override { return m_deviceTexture; }

private:
    d3d9::Texture* m_deviceTexture;
};

// The cast is not checked: the renderer must really be a GPU::RendererD3D.
inline d3d9::Device* DeviceOf(GPU::Renderer* renderer)
{
    return static_cast<GPU::RendererD3D*>(renderer)->GetDevice();
}

// pixels: width x height packed 0xAARRGGBB, top row first.
inline std::unique_ptr<GPU::Texture2D> MakeTexture(GPU::Renderer* renderer, int width, int height,
                                                   const std::vector<std::uint32_t>& pixels)
{
    // Gives null when the device refuses the texture. The vector must hold at least width * height
    // pixels, since its size is not checked.
    d3d9::Texture* texture = nullptr;
    // Direct3D 9 lets a texture of the default pool be locked only when it is dynamic, and the
    // discarding lock below needs that usage too.
    if (DeviceOf(renderer)->CreateTexture(width, height, 1, d3d9::kUsageDynamic, d3d9::Format::A8R8G8B8,
                                          d3d9::Pool::Default, &texture) != d3d9::kOk)
        return nullptr;
    d3d9::LockedRect locked;
    if (texture->LockRect(0, &locked, nullptr, d3d9::kLockDiscard) == d3d9::kOk) {
        // The pitch is the length of a row in bytes and may be more than width * 4, so each row is
        // found through a byte pointer and only then indexed in pixels.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    pixels[static_cast<std::size_t>(y * width + x)];
        texture->UnlockRect(0);
    }
    auto result = std::make_unique<GPU::Texture2D>(renderer);
    result->size = IntSize(width, height);
    result->implementation = new OwnedTextureImpl(result.get(), renderer, texture);
    return result;
}

// A render-target texture of the tests.
inline std::unique_ptr<GPU::Texture2D> MakeTarget(GPU::Renderer* renderer, int width, int height)
{
    // Nothing is written into the new target, so a test has to draw into it before its pixels mean
    // anything.
    d3d9::Texture* texture = nullptr;
    if (DeviceOf(renderer)->CreateTexture(width, height, 1, d3d9::kUsageRenderTarget, d3d9::Format::A8R8G8B8,
                                          d3d9::Pool::Default, &texture) != d3d9::kOk)
        return nullptr;
    auto target = std::make_unique<GPU::Texture2D>(renderer);
    target->size = IntSize(width, height);
    target->renderTarget = true;
    target->implementation = new OwnedTextureImpl(target.get(), renderer, texture);
    return target;
}

// Every pixel of a surface, packed 0xAARRGGBB as Direct3D locks it.
inline std::vector<std::uint32_t> ReadPixels(d3d9::Surface* surface)
{
    // Stays empty when the lock fails, so a comparison with the expected picture fails as well
    // instead of reading bad memory.
    std::vector<std::uint32_t> pixels;
    d3d9::LockedRect locked;
    if (surface->LockRect(&locked, nullptr, d3d9::kLockReadOnly) == d3d9::kOk) {
        const auto* bytes = static_cast<const std::uint8_t*>(locked.bits);
        for (std::uint32_t y = 0; y < surface->GetHeight(); ++y)
            for (std::uint32_t x = 0; x < surface->GetWidth(); ++x) {
                // In memory the bytes lie as blue, green, red, alpha. The bytes 40 C0 20 FF become
                // 0xFF20C040.
                const std::uint8_t* p = bytes + y * static_cast<std::uint32_t>(locked.pitch) + x * 4;
                pixels.push_back(static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                                 static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
            }
        surface->UnlockRect();
    }
    return pixels;
}

inline std::vector<std::uint32_t> ReadBackBuffer(GPU::Renderer* renderer)
{
    // GetBackBuffer adds a reference to the surface. It is released after the read, because a back
    // buffer still referenced would keep the device from being reset.
    d3d9::Surface* backBuffer = nullptr;
    DeviceOf(renderer)->GetBackBuffer(0, 0, &backBuffer);
    std::vector<std::uint32_t> pixels = ReadPixels(backBuffer);
    backBuffer->Release();
    return pixels;
}

inline std::vector<std::uint32_t> ReadTarget(GPU::Texture2D* target)
{
    // As with the back buffer, the surface of level 0 comes with a reference of its own. An empty
    // vector means that the level or its lock was refused.
    d3d9::Surface* level = nullptr;
    if (target->implementation->GetDeviceTexture()->GetSurfaceLevel(0, &level) != d3d9::kOk)
        return {};
    std::vector<std::uint32_t> pixels = ReadPixels(level);
    level->Release();
    return pixels;
}

// A test makes its renderer with Make, draws between Begin and End, and reads the pixels back
// after End.
struct GeometryFixture : ::testing::Test {
    void SetUp() override
    {
        // The controls are global and outlast a test, so they are reset before the service is
        // created, and again after the test for whatever runs next.
        d3d9::test::ResetControls();
        service = std::make_unique<GPU::ServiceD3D>();
        ASSERT_FALSE(service->errorFlag);
    }
    void TearDown() override { d3d9::test::ResetControls(); }
    GPU::Renderer* Make(int width, int height)
    {
        DisplayProperties display;
        display.width = width;
        display.height = height;
        // The fixture owns the renderer and the test gets a plain pointer, valid until the fixture
        // is destroyed. A null result is passed on for the test to check.
        GPU::Renderer* r = service->CreateRenderer(display, IntSize(width, height), {});
        renderers.emplace_back(r);
        return r;
    }
    // Opens a frame and a scene on the back buffer, cleared to the colour.
    void Begin(GPU::Renderer* renderer, const GPU::Color& clear = GPU::Color(0, 0, 0, 1))
    {
        // The scene is opened inside the frame, and the clear needs the scene's target. A failed
        // ASSERT returns from Begin only, not from the test that called it.
        renderer->BeginFrame();
        ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
        renderer->ClearColor(clear);
    }
    // Closes in the reverse order of Begin. EXPECT is used so that the frame is ended even if the
    // scene reports an error.
    void End(GPU::Renderer* renderer)
    {
        EXPECT_EQ(renderer->EndScene(), GPU::kSuccess);
        renderer->EndFrame();
    }

    // Members are destroyed in reverse order, so the renderers go before the service that made
    // them. Keep this order.
    std::unique_ptr<GPU::ServiceD3D> service;
    std::vector<std::unique_ptr<GPU::Renderer>> renderers;
};
