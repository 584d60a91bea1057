// Movies whose pictures claim more than the largest picture the players take
// are refused by every movie back end before its decoders see a picture,
// with a line in the log that names the file and the size: Motion JPEG AVI
// files made by the ffmpeg command, their frame headers (and for one case
// their container's headers) rewritten to claim another size.
#include "BackEndsFixture.h"

#include "core/files/PictureCheck.h"
#include "gpu/GPULevelService.h"
#include "sources/dshow/DSMovieLoader.h"
#include "sources/dshow/DSMoviePlayer.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/PictureLimits.h"
#include "sources/quicktime/QTMovieLoader.h"
#include "sources/vfw/VFWMovieLoader.h"
#include "sources/vfw/VFWMoviePlayer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

#include <wx/mstream.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct PictureLimitsTest : BackEndsFixture {
    static std::string MjpegMovie()
    {
        return Movie("limits-mjpeg.avi", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10", "-frames:v", "20", "-c:v",
                                          "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"});
    }
};

TEST_F(PictureLimitsTest, EveryBackEndRefusesAMovieWhosePicturesClaimMoreThanTheLargest)
{
    // FFmpeg's own size check refuses the first claim as it reads the
    // header, the JPEG frame header read refuses the others; the container
    // may claim the small size or the large one.
    struct Case {
        std::uint16_t width, height;
        bool container;
    };
    const Case cases[] = {{30000, 30000, false}, {30000, 30000, true}, {10000, 10000, false}, {9000, 200, false}};
    const std::string movie = MjpegMovie();
    ASSERT_FALSE(movie.empty());
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(size + (c.container ? ", the container too" : ""));
        TempDir dir;
        const std::string lying = dir.File("lying.avi");
        ASSERT_TRUE(TestMedia::WriteMjpegClaimingSize(movie, lying, c.width, c.height));
        if (c.container) {
            ASSERT_TRUE(TestMedia::WriteAviClaimingSize(lying, lying, c.width, c.height));
        }
        trace->Clear();
        const std::wstring path = Wide(lying);
        std::unique_ptr<VisualSource> players[] = {std::make_unique<FFMPEGMoviePlayer>(path, true),
                                                   std::make_unique<DSMoviePlayer>(path, false),
                                                   std::make_unique<QTMoviePlayer>(path),
                                                   std::make_unique<VFWMoviePlayer>(path)};
        for (const auto& player : players)
            EXPECT_FALSE(player->OpenIfNeeded());
        for (const std::wstring name : {L"FFMPEG", L"DirectShow", L"QuickTime", L"Video for Windows"})
            EXPECT_TRUE(trace->Has(name + L": movie " + path + L" is " + Wide(size) +
                                   L" pixels, larger than the 8192 a side taken until a graphics card is measured: not opened"))
                << std::string(name.begin(), name.end());
    }
}

TEST_F(PictureLimitsTest, TheServiceOpensNothingOfALyingMovieAndTheFileMendedOpensAgain)
{
    const std::string movie = MjpegMovie();
    ASSERT_FALSE(movie.empty());
    // The movie loaders in the program's order, owned by the service.
    VisualSourceService* service = VisualSourceService::GetInstance();
    new FFMPEGMovieLoader;
    new DSMovieLoader;
    new QTMovieLoader;
    new VFWMovieLoader;
    TempDir dir;
    const std::string file = dir.File("clip.avi");
    ASSERT_TRUE(TestMedia::WriteMjpegClaimingSize(movie, file, 30000, 30000));
    Path path(Wide(file).c_str());
    EXPECT_EQ(service->CreateSource(path), nullptr);

    // The same name with the movie's own pictures, written later.
    std::filesystem::copy_file(movie, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
    std::unique_ptr<VisualSource> source(service->CreateSource(path));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetWidth(), 64);
}

// The limit a refusal names says where it comes from: the card's side once
// a renderer is measured (the program), the side taken until then (the
// tools, which measure none); a movie and a still picture alike.
TEST_F(PictureLimitsTest, ARefusalNamesTheLimitItHeldThePictureToAndWhereItComesFrom)
{
    const std::string movie = MjpegMovie();
    ASSERT_FALSE(movie.empty());
    struct Case {
        std::int32_t measured;  // 0: no renderer measured
        std::uint16_t side;     // claimed
        const wchar_t* limit;
    };
    const Case cases[] = {
        {0, 10000, L"the 8192 a side taken until a graphics card is measured"},
        {16384, 20000, L"the 16384 a side the graphics card takes"},
        {4096, 5000, L"the 4096 a side the graphics card takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        DeleteSingleton<GPULevelService>();
        if (c.measured > 0) {
            GPUCaps card;
            card.TextureSizeMax = c.measured;
            GPULevelService::GetInstance()->ApplyCaps(card);
        }
        EXPECT_EQ(GetMeasuredPictureSide(), c.measured);
        TempDir dir;
        const std::string lying = dir.File("lying.avi");
        ASSERT_TRUE(TestMedia::WriteMjpegClaimingSize(movie, lying, c.side, c.side));
        const std::wstring path = Wide(lying), size = std::to_wstring(c.side) + L" x " + std::to_wstring(c.side);
        trace->Clear();
        EXPECT_FALSE(CheckMoviePictures(L"FFMPEG", path));
        EXPECT_TRUE(trace->Has(L"FFMPEG: movie " + path + L" is " + size + L" pixels, larger than " + c.limit +
                               L": not opened"))
            << testing::PrintToString(trace->Lines());
        EXPECT_EQ(GetPictureRefusal(path), L"the movie is " + size + L" pixels, larger than " + c.limit);
        // The same words for a still, from the check every picture reader makes.
        ASSERT_TRUE(WritePicture(dir.File("still.png"), 16, 12, wxBITMAP_TYPE_PNG));
        std::vector<unsigned char> png = ReadBytes(dir.File("still.png"));
        ASSERT_TRUE(ClaimPictureSize(png, wxBITMAP_TYPE_PNG, c.side, c.side));
        wxMemoryInputStream in(png.data(), png.size());
        const PictureCheck checked = CheckPicture(in, wxBITMAP_TYPE_PNG, GetMeasuredPictureSide());
        EXPECT_TRUE(checked.tooLarge);
        EXPECT_EQ(checked.refusal, L"is " + size + L" pixels, larger than " + c.limit);
    }
    DeleteSingleton<GPULevelService>();
}

} // namespace
