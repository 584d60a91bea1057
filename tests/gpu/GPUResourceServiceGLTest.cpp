// The shared GPU resources on Mesa's software GL.
#include "tests/support/GpuObjectsFixture.h"
#include "core/pixels/PixelBuffer.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexture3D.h"
#include "gpu/targets/RenderTarget2D.h"

#include <cstring>

namespace {

using GpuResourcesTest = GpuObjectsFixture;

// A system that claims to be big-endian, whatever the machine really is; its other answers are
// inert.
class ByteOrder final : public System {
public:
    bool IsBigEndian() override { return true; }
    int GetTotalMemoryMB() override { return 0; }
    int GetFreeMemoryMB() override { return 0; }
    int GetProcessMemoryMB() override { return 0; }
    void OpenPath(const std::wstring&) override {}
    void OpenUrl(const std::wstring&) override {}
    void SetPriority(int) override {}
};

// Requires a 16 by 16 picture in which every pixel has these four bytes, in memory order. A failed
// ASSERT leaves only this helper, so the calling test goes on.
void ExpectEveryPixel(const PixelBuffer* picture, const std::uint8_t (&bytes)[4])
{
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 16);
    ASSERT_EQ(picture->GetHeight(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(std::memcmp(picture->GetRow(y) + x * 4, bytes, 4), 0) << x << "," << y;
}

TEST_F(GpuResourcesTest, EveryResourceExistsOnTheDefaultCard)
{
    ASSERT_NE(MakeRenderer(), nullptr);
    ASSERT_EQ(Level()->GetLevel(), 4);
    // The colour tables come first, since the volumes are made from them when the GPU resources
    // are created.
    ASSERT_TRUE(Resources()->BuildColorTables());
    ASSERT_TRUE(Resources()->CreateGpuResources(renderer.get()));
    EXPECT_EQ(Resources()->GetRenderer(), renderer.get());

    const struct {
        GPU::BitmapTexture3D* volume;
        const PixelBuffer* table;
    } volumes[] = {{Resources()->GetRgbToHsvVolume(), Resources()->GetRgbToHsvTable()},
                   {Resources()->GetHsvToRgbVolume(), Resources()->GetHsvToRgbTable()}};
    for (const auto& [volume, table] : volumes) {
        ASSERT_NE(volume, nullptr);
        // Compares pointers: the volume refers to the shared table itself, not to a copy, so the
        // table must live as long as the volume.
        EXPECT_EQ(volume->GetPixelBuffer(), table);
        EXPECT_FALSE(volume->errorFlag);
        EXPECT_EQ(volume->size, IntSize3(32, 32, 32));
        EXPECT_EQ(volume->dimensionCount, 3);
    }
    const struct {
        GPU::RenderTarget2D* target;
        const wchar_t* name;
    } targets[] = {{Resources()->GetSharedTarget1(), L"Shared Texture 1"}, {Resources()->GetSharedTarget2(), L"Shared Texture 2"}};
    for (const auto& t : targets) {
        ASSERT_NE(t.target, nullptr);
        EXPECT_FALSE(t.target->errorFlag);
        EXPECT_EQ(t.target->name, t.name);
        EXPECT_EQ(t.target->size, IntSize(320, 240));
        EXPECT_EQ(t.target->formatKind, GPU::kFormatARGB32);
    }
    GPU::BitmapTexture2D* black = Resources()->GetBlackTexture();
    ASSERT_NE(black, nullptr);
    EXPECT_FALSE(black->errorFlag);
    EXPECT_EQ(black->formatKind, GPU::kFormatARGB32);
    // Opaque black, with the alpha in the last byte of each pixel.
    ExpectEveryPixel(black->GetPixelBuffer(), {0, 0, 0, 255});

    Resources()->ReleaseGpuResources();
    EXPECT_EQ(Resources()->GetRgbToHsvVolume(), nullptr);
    EXPECT_EQ(Resources()->GetHsvToRgbVolume(), nullptr);
    EXPECT_EQ(Resources()->GetSharedTarget1(), nullptr);
    EXPECT_EQ(Resources()->GetSharedTarget2(), nullptr);
    EXPECT_EQ(Resources()->GetBlackTexture(), nullptr);
    // Releasing drops the GPU objects only; the tables are ordinary memory and stay.
    EXPECT_NE(Resources()->GetRgbToHsvTable(), nullptr);
}

TEST_F(GpuResourcesTest, ALevelOneCardGetsNoVolumes)
{
    // Pixel shader 1.4 with vertex shader 1.1 makes a level 1 card; the rest of the profile is the
    // default.
    d3d9::test::CapabilityProfile profile = d3d9::test::DefaultProfile();
    profile.pixelShaderMajor = 1;
    profile.pixelShaderMinor = 4;
    profile.vertexShaderMajor = 1;
    profile.vertexShaderMinor = 1;
    ASSERT_NE(MakeRenderer(profile), nullptr);
    ASSERT_EQ(Level()->GetLevel(), 1);
    ASSERT_TRUE(Resources()->BuildColorTables());
    // Going without volumes is not a failure at this level, and the targets and the black texture
    // are still made.
    EXPECT_TRUE(Resources()->CreateGpuResources(renderer.get()));
    EXPECT_EQ(Resources()->GetRgbToHsvVolume(), nullptr);
    EXPECT_EQ(Resources()->GetHsvToRgbVolume(), nullptr);
    EXPECT_NE(Resources()->GetSharedTarget1(), nullptr);
    EXPECT_NE(Resources()->GetSharedTarget2(), nullptr);
    EXPECT_NE(Resources()->GetBlackTexture(), nullptr);
}

TEST_F(GpuResourcesTest, SharedTargetsThatCannotBeMadeFailTheStart)
{
    d3d9::test::CapabilityProfile profile = d3d9::test::DefaultProfile();
    // Refuses exactly the size of the two shared targets, so the other resources are not affected.
    profile.refusedTextureSizes = {{320, 240}};
    ASSERT_NE(MakeRenderer(profile), nullptr);
    ASSERT_TRUE(Resources()->BuildColorTables());
    EXPECT_FALSE(Resources()->CreateGpuResources(renderer.get()));
    EXPECT_TRUE(trace->Has(L"ERROR: Could not shared render target's data"));
    // The two checks show the order of creation: the volumes were made before the targets failed
    // and are kept, while the black texture would have come after and is never reached.
    EXPECT_EQ(Resources()->GetBlackTexture(), nullptr);
    EXPECT_NE(Resources()->GetRgbToHsvVolume(), nullptr);
}

TEST_F(GpuResourcesTest, TheBlackPictureFollowsTheSystemsByteOrder)
{
    // Installed before the resources are created, because the black picture is filled at that
    // point in the byte order the system reports.
    System::Install(new ByteOrder);
    ASSERT_NE(MakeRenderer(), nullptr);
    // The tables are not built here, and creation still succeeds.
    ASSERT_TRUE(Resources()->CreateGpuResources(renderer.get()));
    ASSERT_NE(Resources()->GetBlackTexture(), nullptr);
    // The same 32-bit black as on a little-endian system, but with its highest byte, the alpha,
    // first in memory.
    ExpectEveryPixel(Resources()->GetBlackTexture()->GetPixelBuffer(), {255, 0, 0, 0});
}

} // namespace
