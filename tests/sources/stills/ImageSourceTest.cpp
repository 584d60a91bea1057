// Still pictures: decoded through the resources service at the still-image
// output size, bytes blue, green, red, alpha with the picture's alpha kept,
// damaged files refused quietly, archive entries read like files, and the
// thumbnail cached in its hidden file.
#include "tests/sources/stills/StillsFixture.h"

#include "gpu/display/VisualSizer.h"
#include "sources/stills/ImageLoaders.h"
#include "sources/stills/ImageSource.h"
#include "tests/support/HalvingSizer.h"
#include "tests/support/ZipWriter.h"

#include <wx/mstream.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

class FixedSizer : public VisualSizer {
public:
    void Adjust(std::int32_t& width, std::int32_t& height) override
    {
        width = 26;
        height = 19;
    }
};

struct ImageSourceTest : StillsFixture {
    void TearDown() override
    {
        Service()->SetSizer(VisualKindStill, nullptr);
        Service()->SetSnapshotSizer(nullptr);
        StillsFixture::TearDown();
    }
    std::unique_ptr<VisualSource> Load(const std::wstring& text, bool applySizers = true)
    {
        Path path(text, true);
        return std::unique_ptr<VisualSource>(Service()->CreateSource(path, applySizers));
    }
};

// The four bytes of the frame's first pixel.
std::vector<int> FirstPixel(VisualSource& source)
{
    const std::uint8_t* p = source.GetFrame()->GetRow(0);
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(ImageSourceTest, StillSizerSizesTheFrameAndANaturalOpenKeepsItsSize)
{
    HalvingSizer halving;
    Service()->SetSizer(VisualKindStill, &halving);
    const std::wstring file = Picture("wide.png", wxBITMAP_TYPE_PNG, 1920, 1080);

    std::unique_ptr<VisualSource> sized = Load(file);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->GetWidth(), 960);
    EXPECT_EQ(sized->GetHeight(), 540);
    ASSERT_NE(sized->GetFrame(), nullptr);
    EXPECT_EQ(sized->GetFrame()->GetWidth(), 960);
    EXPECT_EQ(sized->GetFrame()->GetPixelKind(), PixelKindBgra32);
    EXPECT_EQ(sized->GetKind(), VisualKindStill);
    EXPECT_FALSE(sized->CanDeinterlace());
    EXPECT_FALSE(sized->IsFrameReady());
    EXPECT_EQ(sized->GetInfo(), L"PNG");
    EXPECT_EQ(sized->GetPlayerName(), L"Image Loader");
    EXPECT_EQ(sized->GetLoader(), Service()->FindHandler(MakeFourCC("PNG ")));

    std::unique_ptr<VisualSource> natural = Load(file, false);
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(natural->GetWidth(), 1920);
    EXPECT_EQ(natural->GetHeight(), 1080);

    sized->CloseIfOpen();
    EXPECT_EQ(sized->GetFrame(), nullptr);
}

TEST_F(ImageSourceTest, EveryFormatLoadsAsBlueGreenRedAlpha)
{
    struct Case {
        const char* name;
        wxBitmapType type;
        FourCC loader;
        const wchar_t* info;
        PictureColour colour;
        int tolerance; // JPEG is lossy
        int alpha;
    };
    const Case cases[] = {
        {"alpha.png", wxBITMAP_TYPE_PNG, MakeFourCC("PNG "), L"PNG", {10, 120, 230, 77}, 0, 77},
        {"plain.png", wxBITMAP_TYPE_PNG, MakeFourCC("PNG "), L"PNG", {10, 120, 230}, 0, 255},
        {"photo.jpg", wxBITMAP_TYPE_JPEG, MakeFourCC("JPEG"), L"JPEG", {10, 120, 230, 77}, 6, 255},
        {"paint.bmp", wxBITMAP_TYPE_BMP, MakeFourCC("BMP "), L"BMP", {10, 120, 230}, 0, 255},
        {"anim.gif", wxBITMAP_TYPE_GIF, MakeFourCC("GIF "), L"GIF", {10, 120, 230}, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VisualSource> source = Load(Picture(c.name, c.type, 8, 4, c.colour));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetLoader(), Service()->FindHandler(c.loader));
        EXPECT_EQ(source->GetInfo(), c.info);
        const std::vector<int> pixel = FirstPixel(*source);
        EXPECT_NEAR(pixel[0], 230, c.tolerance);
        EXPECT_NEAR(pixel[1], 120, c.tolerance);
        EXPECT_NEAR(pixel[2], 10, c.tolerance);
        EXPECT_EQ(pixel[3], c.alpha);
        const std::uint8_t* last = source->GetFrame()->GetRow(3) + 7 * 4;
        EXPECT_EQ(last[3], c.alpha) << "the last pixel";
    }
}

TEST_F(ImageSourceTest, DamagedPictureIsRefusedWithOneTraceLineAndNoToolkitMessage)
{
    for (const char* name : {"broken.jpg", "broken.png"}) {
        SCOPED_TRACE(name);
        WriteBytes(dir.File(name), Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
        Path path(dir.WideFile(name));
        trace->Clear();
        EXPECT_EQ(Service()->CreateSource(path), nullptr);
        EXPECT_EQ(trace->Lines(), std::vector<std::wstring>{L"Could not load picture: " + dir.WideFile(name)});
    }
    EXPECT_EQ(logs.records, 0);
    // No resources service: nothing decodes, nothing crashes.
    VexResourcesService::Uninstall();
    Path good(Picture("good.png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(Service()->CreateSource(good), nullptr);
}

TEST_F(ImageSourceTest, PictureInTheArchiveLoadsLikeAFile)
{
    EnsureImageHandlers();
    wxImage image(6, 5);
    image.SetRGB(wxRect(0, 0, 6, 5), 1, 2, 3);
    wxMemoryOutputStream out;
    ASSERT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<unsigned char> png(out.GetSize());
    out.CopyTo(png.data(), png.size());
    WriteZip(dir.File("resources.dat"), {{"bitmaps/", {}}, {"bitmaps/inside.png", png}});
    resources->AddArchive(Path(dir.WideFile("resources.dat")));

    std::unique_ptr<VisualSource> source = Load(L"res:bitmaps/inside.png");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->GetPath().IsInArchive());
    EXPECT_EQ(source->GetWidth(), 6);
    EXPECT_EQ(FirstPixel(*source), (std::vector<int>{3, 2, 1, 255}));
}

TEST_F(ImageSourceTest, ThumbnailOpensAClosedPictureAndIsCachedInItsFile)
{
    FixedSizer snapshot;
    Service()->SetSnapshotSizer(&snapshot);
    const std::wstring file = Picture("shot.bmp", wxBITMAP_TYPE_BMP, 40, 30);
    const auto size = std::filesystem::file_size(dir.File("shot.bmp"));
    char name[64];
    std::snprintf(name, sizeof name, ".%x-shot.bmp.tmb", unsigned(size & 0xFFFF));
    const std::string cache = dir.File(name);
    {
        ImageSource closed(Path(file), MediaBmp);
        PixelBuffer* frame = closed.GetThumbnailFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetWidth(), 26);
        EXPECT_EQ(frame->GetHeight(), 19);
        EXPECT_FALSE(closed.IsOpen());
        EXPECT_EQ(closed.GetFrame(), nullptr);

        wxImage image;
        ASSERT_TRUE(closed.GetThumbnailImage(image));
        EXPECT_EQ(image.GetWidth(), 26);
        EXPECT_EQ(image.GetRed(0, 0), 200);
        EXPECT_FALSE(closed.IsOpen());
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(cache));
    const auto written = std::filesystem::last_write_time(cache);

    // Same size, no longer a picture: only the cache can answer.
    WriteBytes(dir.File("shot.bmp"), Bytes(size, 0x55));
    ImageSource again(Path(file), MediaBmp);
    wxImage image;
    ASSERT_TRUE(again.GetThumbnailImage(image));
    EXPECT_EQ(image.GetWidth(), 26);
    EXPECT_EQ(image.GetGreen(0, 0), 40);
    EXPECT_EQ(std::filesystem::last_write_time(cache), written);
    EXPECT_EQ(again.GetThumbnailFrame(), nullptr);
    EXPECT_EQ(logs.records, 0);
}

} // namespace
