// A movie picture reaches its texture with the same bytes by either route:
// packed as UYVY (as the ffmpeg command packs it) through the shared YUV
// surface and the card's conversion pass, as the QuickTime layer's pictures
// go, or as the 32-bit picture the FFmpeg player's worker converted straight
// from the decoder's planes, which the upload copies as it is.
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/system/SysThread.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/GpuObjectsFixture.h"
#include "tests/support/TestMedia.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct MovieUploadTest : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        clock = std::make_unique<ScopedFakeSysTime>(5000);
        SysThreadExecuter::Install(new WXWSysThreadExecuter);
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        ASSERT_NE(MakeRenderer(), nullptr);
    }
    void TearDown() override
    {
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        SysThreadExecuter::Uninstall();
        clock.reset();
        GpuObjectsFixture::TearDown();
    }
    d3d9::Device* Device() const { return static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice(); }
    // The texture's pixels as 0xRRGGBB, and the copy passes its upload took.
    std::vector<std::uint32_t> Uploaded(GPU::BitmapTexture2D* texture, std::uint64_t& copies)
    {
        std::vector<std::uint32_t> pixels;
        const std::uint64_t before = Device()->GetWorkCounts().copies;
        EXPECT_EQ(texture->Upload(), GPU::kSuccess);
        copies = Device()->GetWorkCounts().copies - before;
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(
            GPU::CreateTextureToBitmapConverter(renderer.get(), texture->size));
        PixelBuffer* picture = nullptr;
        if (converter->Convert(texture, &picture) != GPU::kSuccess)
            return pixels;
        for (int y = 0; y < picture->GetHeight(); ++y)
            for (int x = 0; x < picture->GetWidth(); ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, picture->GetRow(y) + x * 4, 4);
                pixels.push_back(pixel & 0xFFFFFFu);
            }
        return pixels;
    }

    std::unique_ptr<ScopedFakeSysTime> clock;
};

TEST_F(MovieUploadTest, TheWorkersPictureUploadsWithTheBytesOfTheConversionPass)
{
    const char* const movies[] = {"upload-mpeg4.avi", "upload-mpeg2.mpg"};
    const char* const codecs[] = {"mpeg4", "mpeg2video"};
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(movies[m]);
        const std::string path = TestMedia::Make(movies[m], {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10",
                                                             "-frames:v", "10", "-c:v", codecs[m], "-q:v", "2"});
        ASSERT_FALSE(path.empty());
        // Frame 5 as UYVY, each chroma sample spread over its pixels, as the
        // players packed their pictures before. The scaler is kept to one
        // thread: it cuts the picture in one slice per thread, and the chroma
        // at the slices' edges would differ between machines.
        const std::string packed = TestMedia::Make(
            std::string(movies[m]) + ".uyvy",
            {"-i", path, "-vf", "select=eq(n\\,5)", "-frames:v", "1", "-filter_threads", "1", "-sws_flags",
             "fast_bilinear", "-pix_fmt", "uyvy422", "-f", "rawvideo"});
        std::ifstream in(packed, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 64u * 48u * 2u);
        std::unique_ptr<PixelBuffer> yuv(PixelBuffer::CreateEmpty());
        yuv->Set(64, 48, bytes.data(), PixelKindUyvy, 128, false);

        FFMPEGMoviePlayer player(std::wstring(path.begin(), path.end()), true);
        ASSERT_TRUE(player.OpenIfNeeded());
        ASSERT_TRUE(player.Start());
        player.ShowFrameAt(0.5);
        player.LockFrame();
        PixelBuffer* rgb = player.GetUploadFrame();
        ASSERT_TRUE(rgb);
        EXPECT_EQ(rgb, player.GetFrame()) << "one picture, converted once";
        EXPECT_EQ(rgb->GetPixelKind(), PixelKindBgra32);
        std::unique_ptr<GPU::BitmapTexture2D> before(GPU::CreateBitmapTexture2D(renderer.get(), yuv.get()));
        std::unique_ptr<GPU::BitmapTexture2D> after(
            GPU::CreateBitmapTexture2DWithFormat(renderer.get(), rgb, GPU::kFormatRGB32));
        ASSERT_TRUE(before && after);
        std::uint64_t passCopies = 0, workerCopies = 0;
        const std::vector<std::uint32_t> expected = Uploaded(before.get(), passCopies);
        EXPECT_EQ(passCopies, 1u);
        ASSERT_EQ(expected.size(), 64u * 48u);
        EXPECT_EQ(Uploaded(after.get(), workerCopies), expected);
        EXPECT_EQ(workerCopies, 0u);
        player.UnlockFrame();
        player.Stop();
    }
}

} // namespace
