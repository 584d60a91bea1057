// Still pictures: decoded through the resources service at the still-image
// output size, bytes blue, green, red, alpha with the picture's alpha kept,
// damaged files refused quietly, archive entries read like files, and the
// thumbnail cached in its hidden file.
#include "tests/sources/stills/StillsFixture.h"

#include "gpu/display/VisualSizer.h"
#include "sources/stills/ImageLoaders.h"
#include "sources/stills/ImageSource.h"
#include "sources/MainThreadWork.h"
#include "sources/PictureLimits.h"
#include "tests/support/HalvingSizer.h"
#include "tests/support/HeldStillDecodes.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/ZipWriter.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <thread>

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
        ImageSource::SetDecodeAside(false);
        ImageSource::SetDecodeHook(nullptr);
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
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
    // No resources service: nothing decodes, nothing crashes.
    VexResourcesService::Uninstall();
    Path good(Picture("good.png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(Service()->CreateSource(good), nullptr);
}

// A header of a few bytes can claim a picture of gigabytes: the size is read
// from it and compared with the movies' largest side before any decoder
// runs, whichever handler the toolkit would have chosen, and the reason is
// noted for the line that reports the cell.
TEST_F(ImageSourceTest, APictureWhoseHeaderClaimsMoreThanTheLargestSideIsRefusedUndecoded)
{
    struct Case {
        const char* name;
        wxBitmapType type;
        std::uint16_t width, height;
    };
    const Case cases[] = {
        {"bomb.png", wxBITMAP_TYPE_PNG, 20000, 20000}, {"bomb.jpg", wxBITMAP_TYPE_JPEG, 20000, 20000},
        {"bomb.gif", wxBITMAP_TYPE_GIF, 20000, 20000}, {"bomb.bmp", wxBITMAP_TYPE_BMP, 20000, 20000},
        {"tall.png", wxBITMAP_TYPE_PNG, 16, 9000},     {"pcx.png", wxBITMAP_TYPE_PCX, 20000, 20000},
        {"pnm.jpg", wxBITMAP_TYPE_PNM, 20000, 20000},  {"tga.bmp", wxBITMAP_TYPE_TGA, 20000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WritePicture(dir.File(c.name), 16, 12, c.type));
        Bytes bytes = ReadBytes(dir.File(c.name));
        ASSERT_TRUE(ClaimPictureSize(bytes, c.type, c.width, c.height));
        WriteBytes(dir.File(c.name), bytes);
        const std::wstring file = dir.WideFile(c.name);
        const std::wstring size = std::to_wstring(c.width) + L" x " + std::to_wstring(c.height) + L" pixels";
        trace->Clear();
        EXPECT_EQ(Load(file), nullptr);
        EXPECT_TRUE(trace->Has(L"Error: picture " + file + L" is " + size +
                               L", larger than the 8192 a side taken until a graphics card is measured: not decoded"))
            << testing::PrintToString(trace->Lines());
        EXPECT_EQ(GetPictureRefusal(file),
                  L"the picture is " + size + L", larger than the 8192 a side taken until a graphics card is measured");
    }
    // The same pictures at their own size decode.
    std::unique_ptr<VisualSource> fits = Load(Picture("fits.png", wxBITMAP_TYPE_PNG, 8192, 2));
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->GetWidth(), 8192);
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

// A file named as a JPEG that is none: the toolkit's check of another
// handler takes its first bytes for a header within the largest side, whose
// picture the file's few kilobytes could never fill.
TEST_F(ImageSourceTest, AFewKilobytesClaimingMillionsOfPixelsAreRefusedUndecoded)
{
    Bytes bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x1F, 0x40, 0x1F, 24, 0};  // 8000 x 8000
    bytes.resize(2229, 0x33);
    WriteBytes(dir.File("fuzz.jpg"), bytes);
    const std::wstring file = dir.WideFile("fuzz.jpg");
    EXPECT_EQ(Load(file), nullptr);
    EXPECT_TRUE(trace->Has(L"Error: picture " + file +
                           L" claims 8000 x 8000 pixels, more than its 2229 bytes can hold: not decoded"))
        << testing::PrintToString(trace->Lines());
}

// Sets the width and height tags of a little-endian TIFF's first directory;
// false when it has none of them.
bool ClaimTiffSize(Bytes& bytes, std::uint32_t width, std::uint32_t height)
{
    const auto u16 = [&](std::size_t at) { return unsigned(bytes[at] | bytes[at + 1] << 8); };
    if (bytes.size() < 8 || bytes[0] != 'I')
        return false;
    const std::size_t directory = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::size_t(bytes[7]) << 24;
    int set = 0;
    for (unsigned i = 0; directory + 2 + 12 * (i + 1) <= bytes.size() && i < u16(directory); ++i) {
        const std::size_t at = directory + 2 + 12 * i;
        if (u16(at) != 256 && u16(at) != 257)
            continue;
        const std::uint32_t value = u16(at) == 256 ? width : height;
        bytes[at + 2] = 4;  // a long, whatever it was
        bytes[at + 3] = 0;
        for (int b = 0; b < 4; ++b)
            bytes[at + 8 + std::size_t(b)] = std::uint8_t(value >> (8 * b));
        ++set;
    }
    return set == 2;
}

// A blank scanned page of 4000 x 4000 pixels: the fax codings hold it in a
// few hundred bytes (a bit a row), JBIG in fewer, deflate and LZW in a few
// kilobytes (eight pixels a byte before they start). Each loads as the
// picture it is; a header that claims more rows than its bytes could code,
// or a side larger than the largest, is still refused undecoded.
TEST_F(ImageSourceTest, BlankBilevelPagesLoadAndTheirHeadersStillCannotLie)
{
    for (const char* compression : {"g4", "g3", "g3:2d", "jbig", "zip", "lzw"}) {
        SCOPED_TRACE(compression);
        const std::string tiff = TestMedia::BilevelTiff(4000, 4000, compression);
        ASSERT_FALSE(tiff.empty()) << "the libtiff tools could not make the page";
        // The still loaders take a picture by its content, whatever its name.
        const std::string page = dir.File("page.png");
        WriteBytes(page, ReadBytes(tiff));
        trace->Clear();
        std::unique_ptr<VisualSource> source = Load(dir.WideFile("page.png"), false);
        ASSERT_NE(source, nullptr) << testing::PrintToString(trace->Lines());
        EXPECT_EQ(source->GetWidth(), 4000);
        EXPECT_EQ(source->GetHeight(), 4000);
        EXPECT_EQ(FirstPixel(*source), (std::vector<int>{255, 255, 255, 255}));
    }
    struct Lie {
        const char* compression;
        int side;  // of the page the header was written for
        std::uint32_t width, height;
        const wchar_t* reason;
    };
    const Lie lies[] = {
        {"g4", 4000, 8000, 60000, L"is 8000 x 60000 pixels, larger than the 8192 a side taken until a graphics card is measured"},
        {"jbig", 4000, 20000, 20000, L"is 20000 x 20000 pixels, larger than the 8192 a side taken until a graphics card is measured"},
        {"zip", 100, 8000, 8000, L"claims 8000 x 8000 pixels, more than its "},
    };
    for (const Lie& lie : lies) {
        SCOPED_TRACE(lie.compression);
        Bytes bytes = ReadBytes(TestMedia::BilevelTiff(lie.side, lie.side, lie.compression));
        ASSERT_TRUE(ClaimTiffSize(bytes, lie.width, lie.height));
        WriteBytes(dir.File("lie.png"), bytes);
        const std::wstring file = dir.WideFile("lie.png");
        trace->Clear();
        EXPECT_EQ(Load(file, false), nullptr);
        EXPECT_TRUE(trace->HasPrefix(L"Error: picture " + file + L" " + lie.reason))
            << testing::PrintToString(trace->Lines());
    }
    // A fax coding's rows take a bit each at least: 8000 rows need 1000 bytes.
    Bytes page = ReadBytes(TestMedia::BilevelTiff(4000, 4000, "g4"));
    ASSERT_LT(page.size(), 1000u);
    ASSERT_TRUE(ClaimTiffSize(page, 4000, 8000));
    WriteBytes(dir.File("rows.png"), page);
    EXPECT_EQ(Load(dir.WideFile("rows.png"), false), nullptr);
    EXPECT_TRUE(trace->Has(L"Error: picture " + dir.WideFile("rows.png") + L" claims 4000 x 8000 pixels, more than its " +
                           std::to_wstring(page.size()) + L" bytes can hold: not decoded"))
        << testing::PrintToString(trace->Lines());
}

TEST_F(ImageSourceTest, APictureEntryOfTheArchiveTooLargeOrUndecodableIsNamedOnceAndNotRead)
{
    // 40 MB of zeros deflate to some 40 KB: the declared size is refused
    // before anything is inflated.
    WriteZip(dir.File("resources.dat"),
             {{"bitmaps/zeros.png", Bytes(40u << 20, 0)}, {"bitmaps/noise.jpg", Bytes(300, 0x5A)}});
    resources->AddArchive(Path(dir.WideFile("resources.dat")));
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(resources->LoadImage(Path(L"res:bitmaps/zeros.png", true), VexWxResourcesService::kAnyImageType),
                  nullptr);
        EXPECT_EQ(resources->LoadImage(Path(L"res:bitmaps/noise.jpg", true), VexWxResourcesService::kAnyImageType),
                  nullptr);
    }
    const std::vector<std::wstring> lines = trace->LogLines();
    const auto count = [&lines](const std::wstring& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&part](const std::wstring& line) { return line.find(part) != std::wstring::npos; });
    };
    EXPECT_EQ(count(L"bitmaps/zeros.png of the resource archive declares 41943040 bytes, more than the 33554432 a "
                    L"picture entry holds: not read"),
              1)
        << testing::PrintToString(lines);
    EXPECT_EQ(count(L"bitmaps/noise.jpg"), 1) << testing::PrintToString(lines);
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

// A cell draws the thumbnail on the user-interface thread: it comes from the
// decoding of the open, never from a second one.
TEST_F(ImageSourceTest, TheThumbnailIsMadeFromTheOpensDecoding)
{
    FixedSizer snapshot;
    Service()->SetSnapshotSizer(&snapshot);
    std::unique_ptr<VisualSource> source = Load(Picture("once.png", wxBITMAP_TYPE_PNG, 40, 30));
    ASSERT_NE(source, nullptr);
    source->CloseIfOpen();
    // No longer a picture: only what the open made can answer.
    WriteBytes(dir.File("once.png"), Bytes(64, 0x55));
    PixelBuffer* thumbnail = source->GetThumbnailFrame();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), 26);
    EXPECT_FALSE(source->IsOpen());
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
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

// The decoding thread waits here until the test lets it go.
std::counting_semaphore<16> g_decodeGate{0};

// A still opened on the user-interface thread has its header checked there
// and its decoding handed to its own thread: the open returns while the
// decoding is held, and the picture arrives whole afterwards.
TEST_F(ImageSourceTest, OnTheInterfaceThreadTheOpenReturnsBeforeTheDecodingAndThePictureArrives)
{
    ASSERT_TRUE(IsUserInterfaceThread());
    HalvingSizer halving;
    Service()->SetSizer(VisualKindStill, &halving);
    FixedSizer snapshot;
    Service()->SetSnapshotSizer(&snapshot);
    ImageSource::SetDecodeAside(true);
    ImageSource::SetDecodeHook([] { g_decodeGate.acquire(); });

    std::unique_ptr<VisualSource> source = Load(Picture("aside.png", wxBITMAP_TYPE_PNG, 64, 32, {10, 120, 230}));
    ASSERT_NE(source, nullptr);
    auto* still = dynamic_cast<ImageSource*>(source.get());
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->IsDecodingAside());
    EXPECT_EQ(source->GetFrame(), nullptr) << "nothing is shown before the decoding ends";

    // A refused header is still named at once, on the calling thread.
    ASSERT_TRUE(WritePicture(dir.File("bomb.png"), 16, 12, wxBITMAP_TYPE_PNG));
    Bytes bomb = ReadBytes(dir.File("bomb.png"));
    ASSERT_TRUE(ClaimPictureSize(bomb, wxBITMAP_TYPE_PNG, 20000, 20000));
    WriteBytes(dir.File("bomb.png"), bomb);
    EXPECT_EQ(Load(dir.WideFile("bomb.png")), nullptr);
    EXPECT_EQ(GetPictureRefusal(dir.WideFile("bomb.png")),
              L"the picture is 20000 x 20000 pixels, larger than the 8192 a side taken until a graphics card is measured");

    g_decodeGate.release();
    ASSERT_TRUE(WaitUntil([still] { return !still->IsDecodingAside(); }, std::chrono::seconds(30)));
    ASSERT_NE(source->GetFrame(), nullptr);
    EXPECT_EQ(source->GetWidth(), 32);
    EXPECT_EQ(source->GetHeight(), 16);
    EXPECT_EQ(FirstPixel(*source), (std::vector<int>{230, 120, 10, 255}));
    PixelBuffer* thumbnail = source->GetThumbnailFrame();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), 26);

    // A close and a destruction right after the decoding was let go wait
    // for it; a thumbnail asked for meanwhile waits for it too.
    std::unique_ptr<VisualSource> closed = Load(Picture("closed.png", wxBITMAP_TYPE_PNG, 40, 30));
    ASSERT_NE(closed, nullptr);
    g_decodeGate.release();
    closed->CloseIfOpen();
    EXPECT_EQ(closed->GetFrame(), nullptr);
    std::unique_ptr<VisualSource> asked = Load(Picture("asked.png", wxBITMAP_TYPE_PNG, 40, 30));
    ASSERT_NE(asked, nullptr);
    g_decodeGate.release();
    ASSERT_NE(asked->GetThumbnailFrame(), nullptr);
    EXPECT_NE(asked->GetFrame(), nullptr);
    std::unique_ptr<VisualSource> dropped = Load(Picture("dropped.png", wxBITMAP_TYPE_PNG, 40, 30));
    ASSERT_NE(dropped, nullptr);
    g_decodeGate.release();
    dropped.reset();
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

// A header that passes and a body that does not decode: the open has
// already answered, so the failure is a line in the log naming the file.
TEST_F(ImageSourceTest, APictureThatFailsToDecodeAsideIsNamedInTheLogAndShowsNothing)
{
    ImageSource::SetDecodeAside(true);
    const std::wstring file = Picture("cut.png", wxBITMAP_TYPE_PNG, 64, 64);
    Bytes bytes = ReadBytes(dir.File("cut.png"));
    bytes.resize(bytes.size() / 2);
    WriteBytes(dir.File("cut.png"), bytes);
    std::unique_ptr<VisualSource> source = Load(file);
    ASSERT_NE(source, nullptr);
    auto* still = dynamic_cast<ImageSource*>(source.get());
    ASSERT_TRUE(WaitUntil([still] { return !still->IsDecodingAside(); }, std::chrono::seconds(30)));
    EXPECT_EQ(source->GetFrame(), nullptr);
    EXPECT_TRUE(trace->Has(L"Error: picture " + file + L" cannot be decoded")) << testing::PrintToString(trace->Lines());
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

// While a picture is decoded aside it already has the size its header gives,
// as the sizer makes it; whoever asked to be told of the decoding's end is
// told once, on the decoding thread, after the frame and thumbnail are there.
TEST_F(ImageSourceTest, ADecodingAsideGivesTheHeaderSizeAtOnceAndTellsWhoAskedOfItsEnd)
{
    HalvingSizer halving;
    Service()->SetSizer(VisualKindStill, &halving);
    std::unique_ptr<VisualSource> source;
    HeldStillDecodes held;
    source = Load(Picture("told.png", wxBITMAP_TYPE_PNG, 64, 32));
    ASSERT_NE(source, nullptr);
    auto* still = dynamic_cast<ImageSource*>(source.get());
    ASSERT_TRUE(still->IsDecodingAside());
    EXPECT_EQ(source->GetWidth(), 32);
    EXPECT_EQ(source->GetHeight(), 16);

    std::atomic<int> told{0};
    std::atomic<bool> framed{false};
    std::atomic<bool> onDecodingThread{false};
    const std::thread::id caller = std::this_thread::get_id();
    ASSERT_TRUE(still->WhenDecoded([&] {
        framed.store(still->GetFrame() != nullptr);
        onDecodingThread.store(std::this_thread::get_id() != caller);
        told.fetch_add(1);
    }));
    ASSERT_TRUE(still->WhenDecoded([&] { told.fetch_add(1); }));
    EXPECT_EQ(told.load(), 0);
    held.LetGo();
    ASSERT_TRUE(WaitUntil([&] { return told.load() == 2; }, std::chrono::seconds(30)));
    EXPECT_TRUE(framed.load());
    EXPECT_TRUE(onDecodingThread.load());
    EXPECT_FALSE(still->WhenDecoded([&] { told.fetch_add(1); })) << "nothing under way: the thumbnail may be asked";
    ASSERT_NE(source->GetThumbnailFrame(), nullptr);
    EXPECT_EQ(told.load(), 2);
    EXPECT_EQ(source->GetWidth(), 32);
    EXPECT_EQ(held.Overdue(), 0);
    EXPECT_EQ(logs.messages.size(), 0u) << logs.Text();
}

// Two decks took the still while it decoded and got no texture: once the
// picture is there, each is told once that a frame waits.
TEST_F(ImageSourceTest, APictureArrivingAsideIsAFrameReadyOnceForEachUser)
{
    std::unique_ptr<VisualSource> source;
    HeldStillDecodes held;
    source = Load(Picture("decks.png", wxBITMAP_TYPE_PNG, 40, 30));
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->Acquire(true));
    ASSERT_TRUE(source->Acquire(true));
    EXPECT_FALSE(source->IsFrameReady());
    EXPECT_EQ(source->GetFrame(), nullptr);
    held.LetGo();
    auto* still = dynamic_cast<ImageSource*>(source.get());
    ASSERT_TRUE(WaitUntil([still] { return !still->IsDecodingAside(); }, std::chrono::seconds(30)));
    ASSERT_NE(source->GetFrame(), nullptr);
    EXPECT_TRUE(source->IsFrameReady());
    EXPECT_TRUE(source->IsFrameReady());
    EXPECT_FALSE(source->IsFrameReady()) << "a picture that does not change is uploaded once per user";
    source->Release();
    source->Release();
}

} // namespace
