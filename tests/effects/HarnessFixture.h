// What the gl tests of the processors share: on top of the GPU objects
// fixture, the off-screen harness at the test's GPU level and engine size 64
// by 48, fresh library singletons, and ways to run one processor and read
// its output.
#pragma once

#include "tests/support/GpuObjectsFixture.h"

#include "core/files/BitmapResourceService.h"
#include "effects/EffectLibrary.h"
#include "effects/Processor.h"
#include "effects/offscreen/OffscreenHarness.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/targets/RenderTarget2D.h"

#include <cmath>
#include <memory>
#include <string>

struct HarnessFixture : GpuObjectsFixture {
    static constexpr int kWidth = 64, kHeight = 48;
    static constexpr std::uint32_t kUntouched = 0xFF123456u;

    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        DeleteShared();
    }
    void TearDown() override
    {
        harness.Close();
        DeleteShared();
        GpuObjectsFixture::TearDown();
    }
    static void DeleteShared()
    {
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
    }
    // The harness at that level (below 0: the detected one) and engine size.
    bool Open(std::int32_t level, IntSize size = IntSize(kWidth, kHeight))
    {
        HarnessOptions options;
        options.level = level;
        options.size = size;
        std::string error;
        const bool opened = harness.Open(options, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }
    GPU::Renderer* Renderer() const { return harness.GetRenderer(); }
    // A started processor of the effect, prepared on the harness's renderer.
    std::unique_ptr<Processor> Start(Effect& effect)
    {
        EXPECT_TRUE(effect.CreateGPUResources(Renderer()));
        std::unique_ptr<Processor> processor(effect.CreateProcessor());
        EXPECT_NE(processor, nullptr);
        if (processor && !processor->StartWithRenderer(0.0))
            processor.reset();
        EXPECT_NE(processor, nullptr) << "Start failed";
        return processor;
    }
    HarnessPicture Read(GPU::Texture2D* texture)
    {
        HarnessPicture picture;
        EXPECT_TRUE(harness.ReadBack(texture, picture));
        return picture;
    }
    // The largest channel difference between two pictures of one size (the
    // alpha only when `alpha`), 256 for differing sizes.
    static int Distance(const HarnessPicture& a, const HarnessPicture& b, bool alpha)
    {
        if (a.width != b.width || a.height != b.height)
            return 256;
        int worst = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                for (int ch = 0; ch < (alpha ? 4 : 3); ++ch)
                    worst = std::max(worst, std::abs(a.Channel(x, y, ch) - b.Channel(x, y, ch)));
        return worst;
    }
    // Each colour channel through f (on 0..1 values), clamped; alpha as given
    // (below 0: the input's).
    template <class F> static HarnessPicture Map(const HarnessPicture& in, F f, int alpha)
    {
        HarnessPicture out(in.width, in.height);
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                std::uint32_t pixel = std::uint32_t(alpha < 0 ? in.Channel(x, y, 3) : alpha) << 24;
                for (int ch = 0; ch < 3; ++ch) {
                    const float v = std::clamp(f(float(in.Channel(x, y, ch)) / 255.0f), 0.0f, 1.0f);
                    pixel |= std::uint32_t(std::lround(v * 255.0f)) << (8 * ch);
                }
                out.At(x, y) = pixel;
            }
        return out;
    }

    OffscreenHarness harness;
};
