// What the gl tests of the drawing modules share: a 64x48 output with its
// main target, a private target "paint" of the same size that the test
// paints (one colour, or a pattern with every pixel different) for modules
// to read as their texture, a rotating camera "orbit", a tempo the test
// sets by hand, and module passes into the main target run frame by frame.
#pragma once

#include "tests/generators/GeneratorGpuFixture.h"

#include "core/pixels/PixelBuffer.h"
#include "core/SimpleList.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorPass.h"
#include "generators/cameras/YRotatingCamera.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "tests/support/FakeTempoSource.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

struct PaintedTargetFixture : GeneratorGpuFixture {
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        ASSERT_NE(Open(IntSize(kWidth, kHeight)), nullptr);
        tempo.bpm = 120;
        tempo.beat = false;
        TempoService::GetInstance()->SetTempoSource(&tempo);
        targets.Append(&main);
        targets.Append(&paint);
        cameras.Append(&orbit);
        ASSERT_TRUE(Prepare(main));
        ASSERT_TRUE(Prepare(paint));
        ASSERT_TRUE(orbit.CreateGPUResources(renderer.get()));
        ASSERT_TRUE(orbit.Start());
        copier = std::make_unique<GPU::GPUSurface>(renderer.get(), 1, GPU::MeshArraysConfiguration(false, false, {2}),
                                                   Vector2(1, 1));
        copier->GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterPoint, GPU::kFilterPoint));
    }
    void TearDown() override
    {
        copier.reset();
        orbit.Stop();
        orbit.ReleaseGPUResources();
        for (TestRenderTarget* target : {&paint, &main}) {
            target->Stop();
            target->ReleaseGPUResources();
        }
        TempoService::GetInstance()->ClearTempoSource();
        GeneratorGpuFixture::TearDown();
    }

    void PaintSolid(const GPU::Color& colour)
    {
        ASSERT_EQ(renderer->BeginSceneOnTexture(paint.GetRenderTarget()), GPU::kSuccess);
        renderer->ClearColor(colour);
        renderer->EndScene();
    }
    // Every pixel different, so that a shift by one pixel shows.
    void PaintPattern()
    {
        std::unique_ptr<PixelBuffer> picture(PixelBuffer::Create(kWidth, kHeight, PixelKindBgra32, true));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = picture->GetRow(y) + 4 * x;
                p[0] = std::uint8_t(4 * x);
                p[1] = std::uint8_t(5 * y);
                p[2] = std::uint8_t(250 - 2 * (x + y));
                p[3] = 255;
            }
        std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(renderer.get(), picture.get()));
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(renderer->BeginSceneOnTexture(paint.GetRenderTarget()), GPU::kSuccess);
        copier->SetTexture(0, texture.get());
        copier->Draw();
        copier->SetTexture(0, nullptr);
        renderer->EndScene();
    }

    // A pass of a new processor of the module into the main target, cleaned
    // to that colour, with the parameters (each must be accepted) and its
    // GPU resources; processor, when given, receives the processor.
    template <class P = GeneratorModuleProcessor>
    std::unique_ptr<GeneratorPass> MakePass(GeneratorModule& module,
                                            std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters,
                                            const wchar_t* clean, P** processor = nullptr)
    {
        GeneratorModuleProcessor* made = module.CreateProcessor();
        made->SetLists(&pictures, &targets, &cameras);
        for (const auto& [name, value] : parameters)
            EXPECT_TRUE(made->SetParameter(name, value)) << name;
        auto pass = std::make_unique<GeneratorPass>(&module, made, &main);
        pass->SetClean(true);
        EXPECT_TRUE(pass->GetCleanColour().Parse(clean));
        EXPECT_TRUE(pass->CreateGPUResources(renderer.get()));
        if (processor)
            *processor = static_cast<P*>(made);
        return pass;
    }
    void Frame(GeneratorPass& pass, double time)
    {
        renderer->BeginFrame();
        pass.Process(time);
        renderer->EndFrame();
        EXPECT_FALSE(renderer->IsInsideScene());
    }
    std::vector<std::uint32_t> MainColours() { return ReadColours(main.GetRenderTarget()); }
    static std::size_t At(int x, int y) { return std::size_t(y * kWidth + x); }

    FakeTempoSource tempo;
    TestRenderTarget main;
    TestRenderTarget paint{L"paint", IntSize(kWidth, kHeight), false, true};
    GeneratorCamera orbit{L"orbit", new YRotatingCameraProcessor};
    T_SimpleList<GeneratorTexture> pictures{false, false};
    T_SimpleList<GeneratorTexture> targets{false, false};
    T_SimpleList<GeneratorCamera> cameras{false, false};
    std::unique_ptr<GPU::GPUSurface> copier;
};
