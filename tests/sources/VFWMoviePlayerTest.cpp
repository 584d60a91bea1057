// The Video for Windows player on AVI files made by the ffmpeg command: a
// picture per frame drawn once, files it refuses, the stretch to a sized
// frame, and the end of a once-played range.
#include "SourcesFixture.h"

#include "core/FourCC.h"
#include "sources/vfw/VFWMovieLoader.h"
#include "sources/vfw/VFWMoviePlayer.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/HalvingSizer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Movies come from the ffmpeg command at run time, so the pictures, lengths and frame rates that
// the tests check follow from the arguments given there.
struct VFWMoviePlayerTest : SourcesFixture {
    static std::string Movie(const std::string& name, const Args& args)
    {
        const std::string path = TestMedia::Make(name, args);
        // An EXPECT and not an ASSERT, because a fatal assertion needs a function that returns
        // void. After a failure the empty path goes on to the caller.
        EXPECT_FALSE(path.empty()) << "ffmpeg could not make " << name;
        return path;
    }
    // One second of MJPEG at 10 frames per second.
    static std::string RampMovie()
    {
        return Movie("ramp.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 10), "-frames:v", "10", "-c:v",
                                  "mjpeg", "-q:v", "2"});
    }
    // The result of opening is not checked here, so a refused file gives a player too. Tests ask
    // IsOpen themselves, which lets the refusal test share this helper.
    static std::unique_ptr<VFWMoviePlayer> Open(const std::string& path)
    {
        auto player = std::make_unique<VFWMoviePlayer>(Wide(path));
        player->OpenIfNeeded();
        return player;
    }
    // The blue byte of a pixel of the output frame.
    static int Blue(VFWMoviePlayer& player, int x, int y)
    {
        PixelBuffer* frame = player.GetFrame();
        // Four bytes per pixel with blue first, so pixel x starts at byte 4 * x. Without a frame
        // the answer is -1, which no byte can be, so a check for a bright pixel fails.
        return frame ? frame->GetRow(y)[4 * x] : -1;
    }
};

TEST_F(VFWMoviePlayerTest, TwoStepsOnOneFrameDrawItOnce)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(player->IsOpen());
    // Ten frames at 10 per second last 1.0 second.
    EXPECT_NEAR(player->GetDuration(), 1.0, 1e-9);
    EXPECT_EQ(player->GetPlayerName(), L"VideoForWindows Player");
    ASSERT_TRUE(player->Start());
    // Start itself draws the first picture, before the first step.
    EXPECT_EQ(player->GetDrawCount(), 1);
    EXPECT_TRUE(player->IsFrameReady());
    const int first = Blue(*player, 0, 0);
    // The first step sets the time from which the movie counts. A frame lasts 0.1 second, so the
    // steps at 0.03 and 0.06 seconds after it stay on frame 0 and draw nothing.
    player->Advance(10.0);
    player->Advance(10.03);
    player->Advance(10.06);
    EXPECT_EQ(player->GetDrawCount(), 1);
    EXPECT_FALSE(player->IsFrameReady());
    // 0.55 seconds in is frame 5. The count rises by one, not five: the frames passed over are not
    // drawn.
    player->Advance(10.55);
    EXPECT_EQ(player->GetDrawCount(), 2);
    EXPECT_TRUE(player->IsFrameReady());
    // The ramp brightens from frame to frame; the margin of 5 keeps small coding differences from
    // passing as a new picture.
    EXPECT_GT(Blue(*player, 0, 0), first + 5);
    player->Stop();
}

TEST_F(VFWMoviePlayerTest, FilesWithoutAPlayableVideoStreamAreRefused)
{
    TempDir folder;
    // The codec's code changed everywhere it stands: nothing decodes it.
    Bytes patched = ReadBytes(RampMovie());
    // Adding 4 to i, rather than taking 4 from the size, keeps the unsigned arithmetic from
    // wrapping on a file shorter than four bytes.
    for (std::size_t i = 0; i + 4 <= patched.size(); ++i)
        if (std::memcmp(&patched[i], "MJPG", 4) == 0)
            std::memcpy(&patched[i], "QQQQ", 4);
    WriteBytes(folder.File("patched.avi"), patched);
    const std::string sound = Movie("sound.avi", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000",
                                                  "-t", "0.5", "-c:a", "pcm_s16le"});
    const std::string mpeg = Movie("ramp.mpg", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 25), "-frames:v",
                                                "10", "-c:v", "mpeg1video"});

    // The service has to exist before the loader is made, since a loader joins it on construction.
    VisualSourceService* service = VisualSourceService::GetInstance();
    new VFWMovieLoader;
    // Each file fails for its own reason: a codec nobody has, sound without pictures, video that
    // is not in an AVI file, and no file at all.
    for (const std::string& path : {folder.File("patched.avi"), sound, mpeg, folder.File("missing.avi")}) {
        SCOPED_TRACE(path);
        Path given(Wide(path).c_str());
        std::unique_ptr<VisualSource> source(service->CreateSource(given));
        EXPECT_EQ(source, nullptr);
    }
    // The one it takes.
    Path ramp(Wide(RampMovie()).c_str());
    // The same loader opens the unpatched movie, so the null results above come from the files and
    // not from a loader that never joined.
    std::unique_ptr<VisualSource> source(service->CreateSource(ramp));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetLoader()->GetId(), MakeFourCC("VFW_"));
}

TEST_F(VFWMoviePlayerTest, APictureLargerThanTheLargestTextureIsRefused)
{
    const std::string wide = Movie("wide.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(8200, 16, 10), "-frames:v", "2",
                                                "-c:v", "mjpeg", "-q:v", "2"});
    auto player = Open(wide);
    EXPECT_FALSE(player->IsOpen());
    // The height of 16 is harmless, so it is the width that gets the movie refused; the trace must
    // name the file and its size.
    EXPECT_TRUE(trace->HasPrefix(L"Video for Windows: movie " + Wide(wide) + L" is 8200 x 16 pixels"));
}

TEST_F(VFWMoviePlayerTest, ASizedFrameIsStretchedUpright)
{
    // A white band over the top tenth of a black picture.
    const std::string movie =
        Movie("band.avi", {"-f", "lavfi", "-i",
                           "color=c=black:s=720x576:r=10,drawbox=x=0:y=0:w=720:h=58:color=white:t=fill",
                           "-frames:v", "3", "-c:v", "mjpeg", "-q:v", "2"});
    HalvingSizer sizer;
    // The sizer matters while the movie opens: 720 x 576 becomes 360 x 288 and stays so after the
    // sizer is taken away. It is taken away at once because the service keeps a pointer to this
    // local object.
    VisualSourceService::GetInstance()->SetSizer(VisualKindMovie, &sizer);
    auto player = Open(movie);
    VisualSourceService::GetInstance()->SetSizer(VisualKindMovie, nullptr);
    ASSERT_TRUE(player->IsOpen());
    EXPECT_EQ(player->GetWidth(), 360);
    EXPECT_EQ(player->GetHeight(), 288);
    ASSERT_TRUE(player->Start());
    PixelBuffer* frame = player->GetFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetWidth(), 360);
    EXPECT_EQ(frame->GetHeight(), 288);
    EXPECT_EQ(frame->GetPixelKind(), PixelKindBgra32);
    // The band of 58 rows out of 576 shrinks to 29 out of 288, so rows 2 and 26 are white and rows
    // 40 and 286 black. Upside down, the band would cover rows 259 to 287 and row 286 would be
    // white. The columns are the first, the middle and the last.
    for (int x : {0, 180, 359}) {
        EXPECT_GT(Blue(*player, x, 2), 200) << x;
        EXPECT_GT(Blue(*player, x, 26), 200) << x;
        EXPECT_LT(Blue(*player, x, 40), 40) << x;
        EXPECT_LT(Blue(*player, x, 286), 40) << x;
    }
    player->Stop();
}

TEST_F(VFWMoviePlayerTest, AfterTheEndOfAOncePlayedRangeThereIsNoFrameButOneIsAlwaysReady)
{
    auto player = Open(RampMovie());
    ASSERT_TRUE(player->IsOpen());
    player->SetPlayMode(PlayModeOnce);
    ASSERT_TRUE(player->Start());
    player->Advance(1.0);
    // 1.5 seconds after the first step, which is past the end of the one-second movie.
    player->Advance(2.5);
    EXPECT_TRUE(player->HasReachedEnd());
    EXPECT_EQ(player->GetFrame(), nullptr);
    EXPECT_TRUE(player->IsFrameReady());
    // Asked a second time, because fetching the missing frame must not change the answer of
    // IsFrameReady.
    EXPECT_EQ(player->GetFrame(), nullptr);
    EXPECT_TRUE(player->IsFrameReady());
    player->Stop();
}

} // namespace
