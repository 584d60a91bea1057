// Copies of the Direct3D-shaped device: YUV surfaces converted by
// StretchRect agree with the CPU blitter, texture formats sample as
// Direct3D's do, and render targets come back through system memory.
#include "core/pixels/PixelBuffer.h"
#include "core/pixels/PixelConversion.h"
#include "platform/d3d9/Surface.h"
#include "tests/support/D3D9DrawFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace d3d9;

// Gives each test a device, a 4 by 2 render target and a system-memory surface of the same size
// and format, which a read-back needs. One image is 2 rows of 16 bytes, 32 in all.
struct CopyFixture : D3D9DrawFixture {
    void SetUp() override
    {
        D3D9DrawFixture::SetUp();
        device = MakeTestDevice(d3d, 16, 16);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->CreateRenderTarget(4, 2, Format::X8R8G8B8, 0, true, &target), kOk);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, Format::X8R8G8B8, Pool::SystemMemory, &memory), kOk);
    }
    void TearDown() override
    {
        // Surfaces go before the device that made them, and the device before the base fixture is
        // torn down.
        memory->Release();
        target->Release();
        device->Release();
        D3D9DrawFixture::TearDown();
    }
    // The target read back through system memory, as bytes B, G, R, A.
    std::vector<std::uint8_t> ReadBack()
    {
        std::vector<std::uint8_t> bytes;
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(device->GetRenderTargetData(target, memory), kOk);
        LockedRect locked;
        EXPECT_EQ(memory->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        for (int y = 0; y < 2; ++y) {
            // Only the 16 bytes of the four pixels are taken from each row; the pitch may be
            // wider.
            const auto* row = static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch;
            bytes.insert(bytes.end(), row, row + 16);
        }
        memory->UnlockRect();
        return bytes;
    }
    // Writes rows of `rowBytes` bytes into a surface through its pitch.
    static void Fill(Surface* surface, const std::uint8_t* data, int rowBytes, int rows)
    {
        LockedRect locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, kLockDiscard), kOk);
        // Were the pitch equal to the row, code that ignored it would pass unnoticed.
        EXPECT_GT(locked.pitch, rowBytes);  // the pitch is padded
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, data + y * rowBytes, rowBytes);
        ASSERT_EQ(surface->UnlockRect(), kOk);
    }

    Device* device = nullptr;
    Surface* target = nullptr;
    Surface* memory = nullptr;
};

TEST_F(CopyFixture, YuvSurfacesAndTexturesConvertLikeTheCpuBlitter)
{
    // Red, green, blue, white and black pairs in BT.601, UYVY order.
    const std::uint8_t uyvy[16] = {90, 81, 240, 81, 54, 145, 34, 145, 240, 41, 110, 41, 128, 235, 128, 16};
    PixelBuffer source;
    // Two pixels share four bytes, so a row of 4 pixels takes 8. The cast is there because Set
    // takes a non-const pointer.
    source.Set(4, 2, const_cast<std::uint8_t*>(uyvy), PixelKindUyvy, 8, false);
    std::vector<std::uint8_t> expected(32);
    PixelBuffer cpu;
    cpu.Set(4, 2, expected.data(), PixelKindBgra32, 16, false);
    // The CPU result is the reference for both device paths below.
    ASSERT_TRUE(PixelConversion::ConvertEqualSize(source, cpu));

    Surface* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, Format::UYVY, Pool::Default, &plain), kOk);
    Fill(plain, uyvy, 8, 2);
    // First path: a plain UYVY surface is copied onto the RGB target and read back through system
    // memory.
    ASSERT_EQ(device->StretchRect(plain, nullptr, target, nullptr, TextureFilter::Point), kOk);
    plain->Release();
    const std::vector<std::uint8_t> viaSurface = ReadBack();

    // A native UYVY texture (a profile that accepts it) samples as RGB.
    test::Controls controls;
    // The device keeps the controls it was created under, so they are set just before
    // MakeTestDevice and reset right after it, which leaves later devices unaffected.
    controls.profile.uyvyTexture = true;
    test::SetControls(controls);
    Device* yuvDevice = MakeTestDevice(d3d, 16, 16);
    ASSERT_NE(yuvDevice, nullptr);
    test::ResetControls();
    Texture* texture = nullptr;
    ASSERT_EQ(yuvDevice->CreateTexture(4, 2, 1, kUsageDynamic, Format::UYVY, Pool::Default, &texture), kOk);
    // Second path: the same bytes go into a texture level, and this device's own target is locked
    // directly instead of being read back.
    Surface *level = nullptr, *yuvTarget = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), kOk);
    Fill(level, uyvy, 8, 2);
    ASSERT_EQ(yuvDevice->CreateRenderTarget(4, 2, Format::X8R8G8B8, 0, true, &yuvTarget), kOk);
    ASSERT_EQ(yuvDevice->StretchRect(level, nullptr, yuvTarget, nullptr, TextureFilter::None), kOk);
    LockedRect locked;
    ASSERT_EQ(yuvTarget->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    std::vector<std::uint8_t> viaTexture;
    for (int y = 0; y < 2; ++y)
        viaTexture.insert(viaTexture.end(), static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch,
                          static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + 16);
    yuvTarget->UnlockRect();
    yuvTarget->Release();
    level->Release();
    texture->Release();
    yuvDevice->Release();

    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i % 4 == 3)
            continue;  // the CPU leaves the fourth byte 0; targets are opaque
        // One step of difference is allowed for rounding between the CPU and the GPU.
        EXPECT_NEAR(viaSurface[i], expected[i], 1) << i;
        EXPECT_NEAR(viaTexture[i], expected[i], 1) << i;
    }
    EXPECT_EQ(viaSurface[3], 255);
}

TEST_F(CopyFixture, A8SamplesAsAlphaOnlyAndX8R8G8B8AsOpaque)
{
    // This target has a real alpha channel. The fixture's X8R8G8B8 target could not show which
    // alpha was sampled.
    Surface* argbTarget = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 2, Format::A8R8G8B8, 0, true, &argbTarget), kOk);
    struct Case {
        Format format;
        std::vector<std::uint8_t> texels;
        int rowBytes;
        std::uint8_t firstPixel[4];
    };
    // The first A8 texel, 10, must come out as black with alpha 10. In the second case the unused
    // fourth byte is also 7, yet has to read as 255.
    const Case cases[] = {
        {Format::A8, {10, 20, 30, 40, 50, 60, 70, 80}, 4, {0, 0, 0, 10}},
        {Format::X8R8G8B8, std::vector<std::uint8_t>(32, 7), 16, {7, 7, 7, 255}},
    };
    for (const Case& c : cases) {
        Texture* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 2, 1, kUsageDynamic, c.format, Pool::Default, &texture), kOk);
        Surface* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        Fill(level, c.texels.data(), c.rowBytes, 2);
        ASSERT_EQ(device->StretchRect(level, nullptr, argbTarget, nullptr, TextureFilter::None), kOk);
        LockedRect locked;
        ASSERT_EQ(argbTarget->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        const auto* p = static_cast<const std::uint8_t*>(locked.bits);
        // Compares just the first pixel, in the order B, G, R, A.
        EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4), std::vector<std::uint8_t>(c.firstPixel, c.firstPixel + 4));
        argbTarget->UnlockRect();
        level->Release();
        texture->Release();
    }
    argbTarget->Release();
}

// The read-back lands when the memory is locked, after the target has
// changed in each way the device can change it: the memory holds the
// target as it was when the read-back was asked for.
TEST_F(CopyFixture, AReadBackShowsTheTargetAsItWasWhateverChangesItAfter)
{
    Surface* green = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, Format::X8R8G8B8, Pool::Default, &green), kOk);
    // Opaque green as B, G, R, A bytes, the same colour as the clear value 0xFF00FF00 below. Every
    // change therefore turns the whole target green.
    const std::uint8_t greenPixels[32] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                          0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    Fill(green, greenPixels, 16, 2);
    // Shared by several cases, so the same clear is tried outside a scene, inside one and before a
    // second read-back.
    const auto clear = [this] { EXPECT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0), kOk); };
    // readsGreen tells which image the memory must show: the red from before the change, or the
    // green that only a later read-back may bring.
    const struct {
        const char* change;
        std::function<void()> apply;
        bool readsGreen;
    } cases[] = {
        {"a clear outside a scene", clear, false},
        {"a clear in the next scene",
         [&] {
             EXPECT_EQ(device->BeginScene(), kOk);
             clear();
             EXPECT_EQ(device->EndScene(), kOk);
         },
         false},
        {"a copy onto it",
         [&] { EXPECT_EQ(device->StretchRect(green, nullptr, target, nullptr, TextureFilter::None), kOk); }, false},
        {"a write through a lock", [&] { Fill(target, greenPixels, 16, 2); }, false},
        // The later read-back replaces the one before.
        {"a clear and a second read-back into the same memory",
         [&] {
             // The clear comes before the second request, so that request sees green and its image
             // replaces the pending red one.
             clear();
             EXPECT_EQ(device->GetRenderTargetData(target, memory), kOk);
         },
         true},
    };
    // The bytes of 0xFFFF0000, the colour each case starts from.
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 8; ++i)
        red.insert(red.end(), {0, 0, 255, 255});
    std::vector<std::uint8_t> greenBytes(greenPixels, greenPixels + 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Every case begins by clearing the target to red, so what the previous case left behind
        // doesn't matter.
        ASSERT_EQ(device->SetRenderTarget(0, target), kOk);
        EXPECT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0), kOk);
        EXPECT_EQ(device->GetRenderTargetData(target, memory), kOk);
        // The change falls between the request and the lock, the span in which a delayed copy
        // could pick up the wrong image.
        c.apply();
        LockedRect locked;
        ASSERT_EQ(memory->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < 2; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch;
            bytes.insert(bytes.end(), row, row + 16);
        }
        memory->UnlockRect();
        EXPECT_EQ(bytes, c.readsGreen ? greenBytes : red);
    }
    green->Release();
}

TEST_F(CopyFixture, RefusedSizesAndALostReadBack)
{
    test::Controls controls;
    // Counts read-backs on the device: the first succeeds and the second reports a lost device.
    controls.lostOnReadBack = 2;
    controls.profile.refusedTextureSizes = {{321, 240}};
    test::SetControls(controls);
    // A device of its own, because the fixture's was made before these controls were set.
    Device* other = MakeTestDevice(d3d, 16, 16);
    ASSERT_NE(other, nullptr);
    test::ResetControls();
    Texture* texture = nullptr;
    EXPECT_NE(other->CreateTexture(321, 240, 1, kUsageDynamic, Format::A8R8G8B8, Pool::Default, &texture), kOk);
    // One column narrower than the refused 321 by 240, so the refusal is shown to depend on the
    // size and not on the format or usage.
    ASSERT_EQ(other->CreateTexture(320, 240, 1, kUsageDynamic, Format::A8R8G8B8, Pool::Default, &texture), kOk);
    texture->Release();
    Surface *rt = nullptr, *mem = nullptr;
    ASSERT_EQ(other->CreateRenderTarget(4, 4, Format::X8R8G8B8, 0, true, &rt), kOk);
    ASSERT_EQ(other->CreateOffscreenPlainSurface(4, 4, Format::X8R8G8B8, Pool::SystemMemory, &mem), kOk);
    EXPECT_EQ(other->GetRenderTargetData(rt, mem), kOk);
    // The same call with the same surfaces as the line before; only the count of read-backs
    // differs.
    EXPECT_EQ(other->GetRenderTargetData(rt, mem), kErrDeviceLost);
    // A lost device doesn't end ownership: both surfaces and the device still have to be released.
    mem->Release();
    rt->Release();
    other->Release();
}

} // namespace
