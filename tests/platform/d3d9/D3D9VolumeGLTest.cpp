// Volume textures of the Direct3D-shaped device: what they accept, and
// locked boxes reaching the 3D image that stages sample.
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/Volume.h"
#include "tests/support/D3D9DrawFixture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace d3d9;

// Checks volume textures in two tests: which creation arguments are accepted, and whether bytes
// written through a locked box come back from the GL texture at the right texel. Both use a small
// device that SetUp makes once the base fixture is set up, and that TearDown releases before the
// base goes down. The second test follows one path: lock, write through the pitches, unlock, then
// read the image back from GL.
struct VolumeFixture : D3D9DrawFixture {
    void SetUp() override
    {
        D3D9DrawFixture::SetUp();
        device = MakeTestDevice(d3d, 4, 4);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        device->Release();
        D3D9DrawFixture::TearDown();
    }

    Device* device = nullptr;
};

TEST_F(VolumeFixture, OnlyManagedVolumesOfPlainFormatsAreMade)
{
    struct Case {
        std::uint32_t width, height, depth, usage;
        Format format;
        Pool pool;
        bool made;
    };
    // The accepted rows include odd extents, 3x5x7. Each refused row carries one value that rules
    // it out: the pool, the usage, the format, a zero depth or too great a width.
    const Case cases[] = {
        {4, 4, 4, 0, Format::A8R8G8B8, Pool::Managed, true},
        {3, 5, 7, 0, Format::A8, Pool::Managed, true},
        {4, 4, 4, 0, Format::A8R8G8B8, Pool::Default, false},
        {4, 4, 4, kUsageRenderTarget, Format::A8R8G8B8, Pool::Managed, false},
        {4, 4, 4, 0, Format::UYVY, Pool::Managed, false},
        {4, 4, 0, 0, Format::X8R8G8B8, Pool::Managed, false},
        {4096, 4, 4, 0, Format::X8R8G8B8, Pool::Managed, false},  // above the volume extent
    };
    for (const Case& c : cases) {
        // Null again for each case, so the check below also shows that a refused call hands out no
        // object.
        VolumeTexture* volume = nullptr;
        const Result r = device->CreateVolumeTexture(c.width, c.height, c.depth, 1, c.usage, c.format, c.pool, &volume);
        EXPECT_EQ(r == kOk, c.made) << c.width << "x" << c.height << "x" << c.depth;
        EXPECT_EQ(volume != nullptr, c.made);
        if (volume) {
            VolumeDesc desc;
            ASSERT_EQ(volume->GetLevelDesc(0, &desc), kOk);
            EXPECT_EQ(desc.depth, c.depth);
            EXPECT_EQ(desc.pool, Pool::Managed);
            volume->Release();
        }
    }

    // The arguments of the first accepted row must fail once the profile lacks volume textures.
    // The controls are set before the second device is made.
    test::Controls controls;
    controls.profile.volumeTextures = false;
    test::SetControls(controls);
    Device* flat = MakeTestDevice(d3d, 4, 4);
    ASSERT_NE(flat, nullptr);
    VolumeTexture* volume = nullptr;
    EXPECT_NE(flat->CreateVolumeTexture(4, 4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &volume), kOk);
    flat->Release();
}

TEST_F(VolumeFixture, LockedBoxesReachThe3DImageThroughTheirPitches)
{
    VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(3, 2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &volume), kOk);
    LockedBox locked;
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), kOk);
    EXPECT_GT(locked.rowPitch, 3 * 4);  // padded, so callers must honour it
    EXPECT_EQ(locked.slicePitch, locked.rowPitch * 2);
    // The writes below still go through locked, so the refused second lock must leave its pointer
    // and pitches as they were.
    EXPECT_NE(volume->LockBox(0, &locked, nullptr, 0), kOk);  // already locked
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Each texel holds its own coordinates, so one that lands in the wrong place shows
                // on reading back.
                const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                              static_cast<std::uint8_t>(z), 0xEE};
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + z * locked.slicePitch + y * locked.rowPitch + x * 4,
                            bgra, 4);
            }
    ASSERT_EQ(volume->UnlockBox(0), kOk);

    // Only the locked box is written again.
    const Box box{1, 1, 2, 2, 1, 2};
    // The box's ends are exclusive: 1 to 2 on each axis is the single texel (1, 1, 1). bits points
    // at that texel, so four bytes fill it.
    ASSERT_EQ(volume->LockBox(0, &locked, &box, 0), kOk);
    std::memset(locked.bits, 0x77, 4);
    ASSERT_EQ(volume->UnlockBox(0), kOk);

    std::vector<std::uint8_t> image(3 * 2 * 2 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(volume->GetGLName(), 0, GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(image.size()), image.data());
    EXPECT_EQ(volume->GetGLTarget(), static_cast<unsigned>(GL_TEXTURE_3D));
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The image is read back without padding: texel (2, 1, 1) starts at ((1 * 2 + 1) *
                // 3 + 2) * 4 = 44, the last four of 48 bytes.
                const std::uint8_t* p = image.data() + ((z * 2 + y) * 3 + x) * 4;
                if (x == 1 && y == 1 && z == 1) {
                    EXPECT_EQ(p[0], 0x77);
                    continue;
                }
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y);
                EXPECT_EQ(p[2], z);
                EXPECT_EQ(p[3], 0xEE);
            }
    volume->Release();
}

} // namespace
