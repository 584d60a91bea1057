// What the gl tests of the generator textures, passes and cameras share: on
// top of the GPU objects fixture, a renderer of a chosen output size with
// the shared black texture and the render-target pool, the picture loaders
// over a folder of the test's own ("gen:"), a fake program clock, and
// generator objects made without a file.
#pragma once

#include "tests/support/GpuObjectsFixture.h"

#include "control/audio/AudioAnalyzer.h"
#include "control/TempoService.h"
#include "core/files/Path.h"
#include "core/Rand15.h"
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/VexWxResourcesService.h"
#include "core/files/WXWSysFileSystem.h"
#include "generators/GeneratorPicture2D.h"
#include "generators/GeneratorRenderTarget.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/targets/RenderTarget2D.h"
#include "TestModules.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

#include <memory>
#include <stdexcept>
#include <string>

using TestPicture = GeneratorPicture2D;

// A render target as a `render_target` element would declare it.
class TestRenderTarget : public GeneratorRenderTarget {
public:
    TestRenderTarget(std::wstring name, IntSize size, bool inPercent, bool isPrivate)
        : GeneratorRenderTarget(std::move(name))
    {
        SetSize(size, inPercent);
        SetPrivate(isPrivate);
    }
    TestRenderTarget() = default;
};

// Draws one generator texture over its target, point-sampled and moved
// right by `shift` pixels, as a module reads its "texture" parameter.
class DrawTextureProcessor : public GeneratorModuleProcessor {
public:
    explicit DrawTextureProcessor(int shift = 0) : m_shift(shift) {}
    bool CreateGPUResources(GPU::Renderer* renderer) override
    {
        m_renderer = renderer;
        m_surface = std::make_unique<GPU::GPUSurface>(renderer, 1, GPU::MeshArraysConfiguration(false, false, {2}),
                                                      Vector2(1, 1));
        m_surface->GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterPoint, GPU::kFilterPoint));
        return true;
    }
    void ReleaseGPUResources() override { m_surface.reset(); }
    bool Start(double) override { return true; }
    void Stop() override {}
    void Render(double, GPU::RenderTarget2D* target) override
    {
        ++renders;
        if (!m_texture)
            return;
        if (!m_shifted) {
            GPU::Mesh* mesh = m_surface->GetMesh();
            for (int v = 0; v < 4; ++v)
                mesh->positions[3 * v] += 2.0f * float(m_shift) / float(target->size.width);
            mesh->UpdatePositions();
            m_shifted = true;
        }
        m_surface->SetTexture(0, m_texture->GetTextureToRead());
        m_surface->Draw();
        m_surface->SetTexture(0, nullptr);
    }
    bool SetParameter(const std::wstring& name, const std::wstring& value) override
    {
        return name != L"texture" || FindTexture(value, m_texture);
    }

    int renders = 0;

private:
    int m_shift;
    bool m_shifted = false;
    GeneratorTexture* m_texture = nullptr;
    std::unique_ptr<GPU::GPUSurface> m_surface;
};

class ThrowingProcessor : public TestProcessor {
public:
    void Render(double, GPU::RenderTarget2D*) override { throw std::runtime_error("module failed"); }
};

struct GeneratorGpuFixture : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<TempoService>();
        DeleteSingleton<AudioAnalyzer>();
        clock = std::make_unique<ScopedFakeSysTime>(1000);
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        EnsureImageHandlers();
        Path::SetAlias(L"gen", std::wstring(dir.Path().begin(), dir.Path().end()));
        VexWxResourcesService::Install();
        VisualSourceService::GetInstance()->InstallHandlers(false);
    }
    void TearDown() override
    {
        ScriptRand15({});
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<TempoService>();
        DeleteSingleton<AudioAnalyzer>();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        clock.reset();
        GpuObjectsFixture::TearDown();
    }
    // A renderer of that output size with the black texture and the pool.
    GPU::Renderer* Open(IntSize output, const d3d9::test::CapabilityProfile& profile = d3d9::test::DefaultProfile())
    {
        if (!MakeRenderer(profile, output))
            return nullptr;
        EXPECT_TRUE(Resources()->CreateGpuResources(renderer.get()));
        Pool()->Init(renderer.get(), output);
        return renderer.get();
    }
    // The target's GPU resources on the renderer, then its Start.
    bool Prepare(GeneratorTexture& target) { return target.CreateGPUResources(renderer.get()) && target.Start(); }
    // The bass level the cameras read.
    static void SetBass(float value) { AudioAnalyzer::GetInstance()->GetChannel(L"bass")->SetValue(value, false); }

    TempDir dir;
    std::unique_ptr<ScopedFakeSysTime> clock;
};
