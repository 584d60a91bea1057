// What the texture and read-back tests share: an off-screen renderer made
// under a capability profile, the blitter, a recording trace, and ways to
// see what a texture holds (sampled by a pixel shader, or read back).
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "core/Trace.h"
#include "core/pixels/W32BlitterService.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/Service.h"
#include "gpu/textures/Texture.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/ShaderCompiler.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/Texture.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A picture that owns its bytes, with rows padded beyond width x bytes.
struct Picture {
    // The default padding makes a row longer than its pixels: 4 BGRA pixels take 16 + 8 = 24
    // bytes. Code that ignores the row length then reads the wrong bytes, and the comparison shows
    // it.
    Picture(int width, int height, PixelKind kind, int padding = 8)
    {
        const int rowBytes = width * PixelBuffer::GetBytesPerPixel(kind) + padding;
        // A height of 0 still reserves one row, so an empty picture can have a real data pointer.
        bytes.assign(static_cast<std::size_t>(rowBytes) * (height > 0 ? height : 1), 0);
        buffer.Set(width, height, bytes.data(), kind, rowBytes, false);
    }
    std::uint8_t* Row(int y) { return buffer.GetRow(y); }
    // Lets a test write picture->GetWidth() on the object itself, while get() gives the pointer
    // that the factories take.
    PixelBuffer* operator->() { return &buffer; }
    PixelBuffer* get() { return &buffer; }

    // The buffer below points into this memory and makes no copy, so the vector must not be
    // resized, and a copied Picture would still point at the bytes of the first.
    std::vector<std::uint8_t> bytes;
    PixelBuffer buffer;
};

struct TextureFixture : ::testing::Test {
    void SetUp() override
    {
        // The controls outlive a single test, so they are reset before the first device is made
        // and again in TearDown.
        d3d9::test::ResetControls();
        BlitterService::Install(new W32BlitterService);
        service = std::make_unique<GPU::ServiceD3D>();
        ASSERT_FALSE(service->errorFlag);
    }
    void TearDown() override
    {
        // The shader was made on a device that a renderer holds, so it goes before the renderers
        // do. Textures local to a test body are already gone by then.
        if (shader)
            shader->Release();
        renderers.clear();
        d3d9::test::ResetControls();
        BlitterService::Uninstall();
    }
    // A renderer under the controls; they stay in force for the test, as
    // format checks read them at every call.
    GPU::RendererD3D* Make(const d3d9::test::Controls& controls, int width = 16, int height = 16)
    {
        // The profile has to be in force before the renderer is created, so that the device is
        // made under it.
        d3d9::test::SetControls(controls);
        DisplayProperties display;
        display.width = width;
        display.height = height;
        GPU::Renderer* r = service->CreateRenderer(display, IntSize(width, height), {});
        // The fixture owns the renderer. The pointer returned stays valid until renderers is
        // cleared, which some tests do after each case.
        renderers.emplace_back(r);
        return static_cast<GPU::RendererD3D*>(r);
    }
    GPU::RendererD3D* Make() { return Make(d3d9::test::Controls{}); }

    // Every pixel of a surface as 0xAARRGGBB, top row first.
    static std::vector<std::uint32_t> ReadPixels(d3d9::Surface* surface)
    {
        std::vector<std::uint32_t> pixels;
        d3d9::LockedRect locked;
        // A surface that cannot be locked gives an empty list, which then fails a test's
        // comparison with the expected pixels.
        if (surface->LockRect(&locked, nullptr, d3d9::kLockReadOnly) != d3d9::kOk)
            return pixels;
        for (std::uint32_t y = 0; y < surface->GetHeight(); ++y)
            for (std::uint32_t x = 0; x < surface->GetWidth(); ++x) {
                // Rows are pitch bytes apart, which may be more than width x 4. The surface must
                // have 4 bytes to a pixel.
                const auto* p = static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4;
                // The bytes lie in memory as blue, green, red, alpha: 10 20 30 5A becomes
                // 0x5A302010.
                pixels.push_back(static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                                 static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
            }
        surface->UnlockRect();
        return pixels;
    }
    static std::vector<std::uint32_t> ReadLevel(d3d9::Texture* texture)
    {
        d3d9::Surface* level = nullptr;
        if (!texture || texture->GetSurfaceLevel(0, &level) != d3d9::kOk)
            return {};
        std::vector<std::uint32_t> pixels = ReadPixels(level);
        // GetSurfaceLevel hands out a reference, which has to be given back or the texture would
        // stay alive.
        level->Release();
        return pixels;
    }

    // Draws `texture` over the whole of `target` (a render target's device
    // texture) with a pixel shader that returns what stage 0 samples: what
    // a mapping shows of the texture. A volume is sampled at depth w.
    void Sample(GPU::RendererD3D* renderer, d3d9::BaseTexture* texture, d3d9::Texture* target, bool volume = false,
                float w = 0.5f)
    {
        d3d9::Device* device = renderer->GetDevice();
        // The compiled shader is kept between calls. It is built again when the kind of sampler
        // changes or when another device is used, as a shader works only on the device that made
        // it.
        if (!shader || shaderIsVolume != volume || shaderDevice != device) {
            if (shader)
                shader->Release();
            shader = nullptr;
            const std::string source =
                volume ? "sampler3D s : register(s0); float depth;\n"
                         "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex3D(s, float3(uv, depth)); }\n"
                       : "sampler2D s : register(s0);\n"
                         "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv); }\n";
            d3d9::Buffer* code = nullptr;
            d3d9::Buffer* messages = nullptr;
            d3d9::ConstantTable* table = nullptr;
            // A failed ASSERT returns from this function alone, so the test that called it goes
            // on; its pixel comparison then has to catch the failure. The compiler's messages are
            // added to the output.
            ASSERT_EQ(d3d9::CompileShader(source.data(), source.size(), nullptr, nullptr, "main", "ps_2_0", 0, &code,
                                          &messages, &table),
                      d3d9::kOk)
                << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
            if (messages)
                messages->Release();
            if (table)
                table->Release();
            ASSERT_EQ(device->CreatePixelShader(code->GetBufferPointer(), &shader), d3d9::kOk);
            code->Release();
            shaderIsVolume = volume;
            shaderDevice = device;
        }
        d3d9::Surface* level = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), d3d9::kOk);
        // The current target is held here so that it can be put back after the draw.
        d3d9::Surface* previous = nullptr;
        device->GetRenderTarget(0, &previous);
        struct Vertex {
            float x, y, z;
            float u, v;
        };
        // One triangle larger than the screen covers it without an inner edge. Coordinates follow
        // u = (x + 1) / 2 and v = (1 - y) / 2, so the visible part runs from 0 to 1 with v 0 at
        // the top.
        const Vertex triangle[3] = {{-1, -1, 0, 0, 1}, {-1, 3, 0, 0, -1}, {3, -1, 0, 2, 1}};
        ASSERT_EQ(device->BeginScene(), d3d9::kOk);
        device->SetRenderTarget(0, level);
        device->SetTexture(0, texture);
        // Point sampling gives a target pixel the value of a single texel, so tests can compare
        // exact values when both have the same size.
        device->SetSamplerState(0, d3d9::SamplerState::MinFilter, static_cast<std::uint32_t>(d3d9::TextureFilter::Point));
        device->SetSamplerState(0, d3d9::SamplerState::MagFilter, static_cast<std::uint32_t>(d3d9::TextureFilter::Point));
        // Depth test, blending and culling are off, so that no pixel is dropped or mixed and the
        // sampled alpha reaches the target as it is.
        device->SetRenderState(d3d9::RenderState::ZEnable, 0);
        device->SetRenderState(d3d9::RenderState::AlphaBlendEnable, 0);
        device->SetRenderState(d3d9::RenderState::CullMode, static_cast<std::uint32_t>(d3d9::Cull::None));
        device->SetPixelShader(shader);
        if (volume) {
            // Constants are set in whole registers of four floats; the shader reads depth from the
            // first.
            const float depth[4] = {w, 0, 0, 0};
            device->SetPixelShaderConstantF(0, depth, 1);
        }
        // The format has to match Vertex: three floats of position and one set of two coordinates.
        device->SetFVF(d3d9::kFvfXyz | (1u << d3d9::kFvfTexCountShift));
        EXPECT_EQ(device->DrawPrimitiveUP(d3d9::PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex)), d3d9::kOk);
        // The shader and the texture are unbound so that the texture can be drawn into or
        // destroyed afterwards. Filters and render states stay as set above.
        device->SetPixelShader(nullptr);
        device->SetTexture(0, nullptr);
        device->SetRenderTarget(0, previous);
        device->EndScene();
        previous->Release();
        level->Release();
    }

    ScopedTrace<> trace;
    // Declared before the renderers it creates, so that it is destroyed after them.
    std::unique_ptr<GPU::ServiceD3D> service;
    std::vector<std::unique_ptr<GPU::Renderer>> renderers;
    d3d9::PixelShader* shader = nullptr;
    bool shaderIsVolume = false;
    d3d9::Device* shaderDevice = nullptr;
};

// BT.601 codes of red, green, blue and white pairs: a 4 by 2 picture, two
// pairs per row, in UYVY or YUY2 byte order.
inline void FillYuvTestPicture(Picture& picture, bool uyvy)
{
    const std::uint8_t pairs[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};  // y, u, v
    // Row 0 gets red and green, row 1 blue and white, and larger pictures repeat the four. With an
    // odd width the last column is left at zero, as it makes no whole pair.
    for (int y = 0; y < picture->GetHeight(); ++y)
        for (int pair = 0; pair < picture->GetWidth() / 2; ++pair) {
            const std::uint8_t* c = pairs[(y * 2 + pair) % 4];
            std::uint8_t* p = picture.Row(y) + pair * 4;
            // Red is 90 81 240 81 in UYVY and 81 90 81 240 in YUY2. Both pixels of a pair have the
            // same brightness, so the pair decodes to one colour.
            const std::uint8_t bytes[4] = {uyvy ? c[1] : c[0], uyvy ? c[0] : c[1], uyvy ? c[2] : c[0],
                                           uyvy ? c[0] : c[2]};
            std::copy(bytes, bytes + 4, p);
        }
}
