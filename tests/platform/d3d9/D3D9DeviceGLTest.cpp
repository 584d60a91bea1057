// The Direct3D-shaped device over GL: threads, released objects and the
// Direct3D conventions that drawing relies on.
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/TestControls.h"
#include "tests/support/D3D9DrawFixture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace d3d9;

Texture* MakeTarget(Device* device, std::uint32_t width, std::uint32_t height)
{
    Texture* texture = nullptr;
    device->CreateTexture(width, height, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &texture);
    return texture;
}

using DeviceFixture = D3D9DrawFixture;

TEST_F(DeviceFixture, ATextureReleasedOnAnotherThreadIsDeletedAtTheNextFrame)
{
    Device* device = MakeTestDevice(d3d, 64, 64, true);
    ASSERT_NE(device, nullptr);
    Texture* texture = MakeTarget(device, 16, 16);
    ASSERT_NE(texture, nullptr);
    const GLuint name = texture->GetGLName();
    std::thread([texture] { texture->Release(); }).join();
    ASSERT_TRUE(device->Enter());
    EXPECT_TRUE(glIsTexture(name));  // queued, not yet deleted
    EXPECT_EQ(device->BeginScene(), kOk);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceFixture, ADeviceWhoseThreadHasEndedIsDeletedWhereItIsReleased)
{
    Device* device = nullptr;
    Texture* texture = nullptr;
    std::thread([&] {
        device = MakeTestDevice(d3d, 64, 64, true);
        if (device)
            texture = MakeTarget(device, 8, 8);
    }).join();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(texture, nullptr);
    // Another thread may no longer draw with it ...
    EXPECT_EQ(device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kErrInvalidCall);
    // ... but releasing deletes its objects here and now.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
    // The calling thread's own device is untouched by the borrowed context.
    Device* own = MakeTestDevice(d3d, 8, 8, true);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0), kOk);
    EXPECT_EQ(own->Release(), 0u);
}

TEST_F(DeviceFixture, ObjectsQueuedForAThreadAreDeletedWhenItEnds)
{
    Device* device = nullptr;
    Texture* texture = nullptr;
    std::promise<void> created, released;
    std::thread owner([&] {
        device = MakeTestDevice(d3d, 32, 32, true);
        if (device)
            texture = MakeTarget(device, 8, 8);
        created.set_value();
        released.get_future().wait();
    });
    created.get_future().wait();
    ASSERT_NE(texture, nullptr);
    texture->Release();  // the owner still runs: queued
    released.set_value();
    owner.join();
    // The owner drained its queue as it ended, so the texture no longer
    // holds the device: this is the last reference.
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceFixture, EntryPointsRefuseOtherThreads)
{
    Device* device = MakeTestDevice(d3d, 32, 32, true);
    ASSERT_NE(device, nullptr);
    Result begin = kOk, present = kOk;
    std::thread([&] {
        begin = device->BeginScene();
        present = device->Present(nullptr, nullptr, 0, nullptr);
    }).join();
    EXPECT_EQ(begin, kErrInvalidCall);
    EXPECT_EQ(present, kErrInvalidCall);
    EXPECT_EQ(device->BeginScene(), kOk);
    EXPECT_EQ(device->BeginScene(), kErrInvalidCall);
    EXPECT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->EndScene(), kErrInvalidCall);
    device->Release();
}

TEST_F(DeviceFixture, CreationChecksItsParametersAndTheControls)
{
    PresentParameters p;
    p.backBufferWidth = 32;
    p.backBufferHeight = 32;
    p.backBufferFormat = Format::X8R8G8B8;
    Device* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(-1, DeviceType::Hardware, 0, kCreateHardwareVertexProcessing, &p, &device),
              kErrInvalidCall);
    EXPECT_EQ(d3d->CreateDevice(0, DeviceType::Hardware, 0, 0, &p, &device), kErrInvalidCall);
    test::Controls controls;
    controls.creationFailure = test::CreationFailure::HardwareOnly;
    test::SetControls(controls);
    EXPECT_EQ(d3d->CreateDevice(0, DeviceType::Hardware, 0, kCreateHardwareVertexProcessing, &p, &device),
              kErrNotAvailable);
    ASSERT_EQ(d3d->CreateDevice(0, DeviceType::Hardware, 0, kCreateSoftwareVertexProcessing, &p, &device), kOk);
    // Without a depth buffer there is no depth to clear.
    EXPECT_EQ(device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kErrInvalidCall);
    device->Release();
    test::ResetControls();
}

// Draws one triangle given in clip space with a plain program, the way the
// layer's own programs will.
// Draws a white triangle through the device: clip-space corners (x, y)
// at depth 0.5, unlit, the vertex colour selected by stage 0.
void DrawTriangle(Device* device, const std::vector<float>& xy)
{
    struct Vertex {
        float x, y, z;
        std::uint32_t diffuse;
    };
    Vertex corners[3];
    for (std::size_t i = 0; i < 3; ++i)
        corners[i] = Vertex{xy[2 * i], xy[2 * i + 1], 0.5f, 0xFFFFFFFFu};
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetFVF(kFvfXyz | kFvfDiffuse);
    EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, corners, sizeof(Vertex)), kOk);
}

std::vector<std::uint32_t> ReadBackBuffer(Device* device)
{
    Surface* surface = nullptr;
    device->GetBackBuffer(0, 0, &surface);
    LockedRect locked;
    std::vector<std::uint32_t> pixels;
    if (surface->LockRect(&locked, nullptr, kLockReadOnly) == kOk) {
        for (std::uint32_t y = 0; y < surface->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.bits) +
                                                                     y * static_cast<std::uint32_t>(locked.pitch));
            pixels.insert(pixels.end(), row, row + surface->GetWidth());
        }
        surface->UnlockRect();
    }
    surface->Release();
    return pixels;
}

TEST_F(DeviceFixture, ClipSpaceAndCullingFollowDirect3D)
{
    Device* device = MakeTestDevice(d3d, 8, 8, true);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Enter());
    // Clockwise on screen (y up in clip space): top left, top right, and
    // the left edge's middle. It covers the upper-left corner only.
    const std::vector<float> clockwise = {-1, 1, 1, 1, -1, 0};
    const std::vector<float> counterClockwise = {-1, 1, -1, 0, 1, 1};
    struct Case {
        Cull cull;
        const std::vector<float>* triangle;
        bool drawn;
    };
    const Case cases[] = {
        {Cull::CounterClockwise, &clockwise, true},  // Direct3D's default keeps clockwise faces
        {Cull::CounterClockwise, &counterClockwise, false},
        {Cull::Clockwise, &clockwise, false},
        {Cull::Clockwise, &counterClockwise, true},
        {Cull::None, &counterClockwise, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cull));
        ASSERT_EQ(device->BeginScene(), kOk);
        device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(c.cull));
        DrawTriangle(device, *c.triangle);
        device->EndScene();
        const std::vector<std::uint32_t> pixels = ReadBackBuffer(device);
        ASSERT_EQ(pixels.size(), 64u);
        // Row 0 is the top of the picture, as Direct3D locks it.
        EXPECT_EQ(pixels[0] == 0xFFFFFFFFu, c.drawn);
        EXPECT_EQ(pixels[7 * 8 + 0], 0xFF000000u);
        EXPECT_EQ(pixels[7 * 8 + 7], 0xFF000000u);
    }
    device->Release();
}

TEST_F(DeviceFixture, FormatChecksFollowTheProfile)
{
    struct Case {
        std::uint32_t usage;
        ResourceType type;
        Format format;
        Result result;
    };
    const Case cases[] = {
        {0, ResourceType::Texture, Format::A8, kOk},
        {0, ResourceType::Texture, Format::A8L8, kOk},
        {0, ResourceType::Texture, Format::UYVY, kErrNotAvailable},
        {0, ResourceType::Surface, Format::UYVY, kOk},
        {0, ResourceType::Surface, Format::YUY2, kOk},
        {kUsageRenderTarget, ResourceType::Texture, Format::A8R8G8B8, kOk},
        {kUsageRenderTarget, ResourceType::Texture, Format::A8, kErrNotAvailable},
        {kUsageDepthStencil, ResourceType::Surface, Format::D16, kOk},
        {0, ResourceType::VolumeTexture, Format::A8R8G8B8, kOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, DeviceType::Hardware, Format::X8R8G8B8, c.usage, c.type, c.format), c.result)
            << static_cast<int>(c.format);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DeviceType::Hardware, Format::A8R8G8B8, 0, ResourceType::Texture, Format::A8),
              kErrNotAvailable);
    test::Controls controls;
    controls.profile.refusedFormats = {Format::A8};
    controls.profile.yuy2Texture = true;
    test::SetControls(controls);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DeviceType::Hardware, Format::X8R8G8B8, 0, ResourceType::Texture, Format::A8),
              kErrNotAvailable);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DeviceType::Hardware, Format::X8R8G8B8, 0, ResourceType::Texture, Format::YUY2),
              kOk);
    test::ResetControls();
}

} // namespace

namespace {

// A texture's level written whole from memory holds what a discarding lock
// and its unlock would have left, through a padded pitch, also the second
// time (when a dynamic texture's spare image takes the write); the device
// counts each write as an upload, and a pitch too short for a row or a
// surface without a GL image is refused.
TEST_F(DeviceFixture, AWholeWriteFromMemoryGivesTheLockedWritesImage)
{
    Device* device = MakeTestDevice(d3d, 64, 64, true);
    ASSERT_NE(device, nullptr);
    constexpr std::uint32_t kWidth = 5, kHeight = 3;
    constexpr std::int32_t kPitch = kWidth * 4 + 8;
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, kUsageDynamic, Format::A8R8G8B8, Pool::Default, &texture),
              kOk);
    const auto readRows = [&] {
        std::vector<std::uint8_t> rows;
        LockedRect locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, kLockReadOnly), kOk);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.bits) + y * std::uint32_t(locked.pitch);
            rows.insert(rows.end(), row, row + kWidth * 4);
        }
        texture->UnlockRect(0);
        return rows;
    };
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        std::vector<std::uint8_t> memory(kPitch * kHeight, 0xEE), expected;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth * 4; ++x) {
                memory[y * kPitch + x] = std::uint8_t(write * 97 + y * 31 + x * 7);
                expected.push_back(memory[y * kPitch + x]);
            }
        const std::uint64_t before = device->GetWorkCounts().uploads;
        ASSERT_EQ(texture->WriteLevel(0, memory.data(), kPitch), kOk);
        EXPECT_EQ(device->GetWorkCounts().uploads, before + 1);
        EXPECT_EQ(readRows(), expected);
    }
    std::vector<std::uint8_t> memory(kPitch * kHeight, 0);
    EXPECT_EQ(texture->WriteLevel(0, memory.data(), kWidth * 4 - 4), kErrInvalidCall);
    EXPECT_EQ(texture->WriteLevel(0, nullptr, kPitch), kErrInvalidCall);
    texture->Release();

    Surface* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, Format::A8R8G8B8, Pool::SystemMemory, &plain), kOk);
    EXPECT_EQ(plain->WriteWhole(memory.data(), kPitch), kErrInvalidCall);
    plain->Release();
    device->Release();
}

} // namespace
