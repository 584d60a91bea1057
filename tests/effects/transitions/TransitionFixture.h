// What the gl tests of the transitions share: the processors' harness with
// the transitions' shared resources, the two test pictures (A a ramp, B a
// second ramp with an alpha ramp), one frame of a transition, and CPU
// references of the blend arithmetic at each GPU level, alpha included.
#pragma once

#include "tests/effects/HarnessFixture.h"

#include "effects/transitions/TransitionEffect.h"
#include "effects/transitions/TransitionLibrary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

struct TransitionFixture : HarnessFixture {
    using Pixel = std::array<float, 4>;  // blue, green, red, alpha; 0 to 1

    void SetUp() override
    {
        HarnessFixture::SetUp();
        DeleteSingleton<TransitionLibrary>();
    }
    void TearDown() override
    {
        Close();
        DeleteSingleton<TransitionLibrary>();
        HarnessFixture::TearDown();
    }
    // The harness at the level with the shared blend resources and the two
    // pictures as textures.
    bool OpenWithPictures(std::int32_t level)
    {
        Close();
        if (!Open(level))
            return false;
        shared = TransitionEffect::CreateSharedResources(Renderer());
        EXPECT_TRUE(shared);
        a = harness.AddTexture(pictureA);
        b = harness.AddTexture(pictureB);
        output = harness.AddTarget(kUntouched);
        return shared && a && b && output;
    }
    void Close()
    {
        TransitionEffect::ReleaseSharedResources();
        shared = false;
        harness.Close();
    }
    // One frame of the transition into the output, read back.
    HarnessPicture Draw(TransitionEffect& transition, GPU::Texture2D* first, GPU::Texture2D* second, float position)
    {
        Renderer()->BeginFrame();
        EXPECT_TRUE(transition.Render(Renderer(), output, first, second, position, Vector2(0, 0), Vector2(1, 1)));
        Renderer()->EndFrame();
        return Read(output);
    }

    static Pixel Unpack(const HarnessPicture& picture, int x, int y)
    {
        Pixel p;
        for (int ch = 0; ch < 4; ++ch)
            p[std::size_t(ch)] = float(picture.Channel(x, y, ch)) / 255.0f;
        return p;
    }
    static float Quantize(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }
    // B over A in the mode, per channel, clamped as the device clamps.
    static Pixel Combine(std::uint32_t mode, const Pixel& a, const Pixel& b)
    {
        Pixel out;
        for (std::size_t ch = 0; ch < 4; ++ch) {
            float v = 0;
            switch (mode) {
            case TransitionBlendNormal: v = b[ch] * b[3] + a[ch] * (1 - b[3]); break;
            case TransitionBlendAdd: v = a[ch] + b[ch]; break;
            case TransitionBlendMultiply: v = a[ch] * b[ch]; break;
            case TransitionBlendSubtract: v = a[ch] - b[ch]; break;
            case TransitionBlendMinimum: v = std::min(a[ch], b[ch]); break;
            default: v = std::max(a[ch], b[ch]); break;
            }
            out[ch] = std::clamp(v, 0.0f, 1.0f);
        }
        return out;
    }
    // Below level 2: A ⊕ B in an 8-bit target, then laid over A with weight B
    // as the alpha (unless weight B is 1).
    static Pixel FixedFunction(std::uint32_t mode, const Pixel& a, const Pixel& b, float weightB)
    {
        Pixel mixed = Combine(mode, a, b);
        for (float& v : mixed)
            v = Quantize(v);
        if (weightB == 1.0f)
            return mixed;
        Pixel out;
        for (std::size_t ch = 0; ch < 3; ++ch)
            out[ch] = mixed[ch] * weightB + a[ch] * (1 - weightB);
        out[3] = weightB * weightB + a[3] * (1 - weightB);
        return out;
    }
    // From level 2: what each blend shader returns.
    static Pixel Shader(std::uint32_t mode, const Pixel& a, const Pixel& b, float weightA, float weightB)
    {
        const Pixel mixed = Combine(mode, a, b);
        Pixel out;
        for (std::size_t ch = 0; ch < 4; ++ch)
            out[ch] = std::clamp(weightA * a[ch] + weightB * mixed[ch], 0.0f, 1.0f);
        return out;
    }
    // The picture of f applied to the two pictures pixel by pixel.
    static HarnessPicture Reference(const HarnessPicture& first, const HarnessPicture& second,
                                    const std::function<Pixel(const Pixel&, const Pixel&)>& f)
    {
        HarnessPicture out(first.width, first.height);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const Pixel p = f(Unpack(first, x, y), Unpack(second, x, y));
                std::uint32_t packed = 0;
                for (int ch = 0; ch < 4; ++ch)
                    packed |= std::uint32_t(std::lround(Quantize(p[std::size_t(ch)]) * 255.0f)) << (8 * ch);
                out.At(x, y) = packed;
            }
        return out;
    }
    // The first pixel where the two pictures differ by more than the
    // tolerance, for messages; empty when none does.
    static std::string FirstDifference(const HarnessPicture& got, const HarnessPicture& want, int tolerance,
                                       int channels = 4)
    {
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
                for (int ch = 0; ch < channels; ++ch)
                    if (std::abs(got.Channel(x, y, ch) - want.Channel(x, y, ch)) > tolerance) {
                        char text[96];
                        std::snprintf(text, sizeof text, "at (%d, %d) channel %d: got %d, want %d", x, y, ch,
                                      got.Channel(x, y, ch), want.Channel(x, y, ch));
                        return text;
                    }
        return "";
    }

    const HarnessPicture pictureA = HarnessPictures::Ramp(kWidth, kHeight);
    const HarnessPicture pictureB = HarnessPictures::AlphaRamp(kWidth, kHeight);
    const HarnessPicture black = HarnessPictures::Solid(kWidth, kHeight, 0xFF000000u);
    GPU::Texture2D* a = nullptr;
    GPU::Texture2D* b = nullptr;
    GPU::RenderTarget2D* output = nullptr;
    bool shared = false;
};
