// A movie whose headers claim a duration its pictures do not fill: the back
// ends that take the duration from the headers keep the end of the last
// picture instead. MP4 files made by the ffmpeg command, one picture a
// second, their movie and media headers rewritten to claim another time
// scale and duration.
#include "BackEndsFixture.h"

#include "sources/dshow/DSMoviePlayer.h"
#include "sources/MovieDuration.h"
#include "sources/quicktime/QTMoviePlayer.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Rewrites the time scale and duration of every version-0 movie and media
// header ("mvhd", "mdhd"); false when there is none.
bool ClaimDuration(Bytes& bytes, std::uint32_t scale, std::uint32_t duration)
{
    bool found = false;
    const auto put = [&bytes](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    for (std::size_t at = 4; at + 24 <= bytes.size(); ++at) {
        const std::string name(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4));
        if ((name == "mvhd" || name == "mdhd") && bytes[at + 4] == 0) {
            // name, version and flags, creation and modification times
            put(at + 16, scale);
            put(at + 20, duration);
            found = true;
        }
    }
    return found;
}

struct MovieDurationTest : BackEndsFixture {
    // 50 pictures, one a second once the time scale reads 1.
    static std::string Clip()
    {
        return Movie("duration-clip.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=25", "-frames:v", "50", "-c:v",
                                           "mpeg4", "-bf", "0", "-video_track_timescale", "25"});
    }
};

TEST_F(MovieDurationTest, ALyingDurationGivesWayToTheEndOfTheLastPicture)
{
    const std::string clip = Clip();
    ASSERT_FALSE(clip.empty());
    struct Case {
        const char* name;
        std::uint32_t scale, duration;
        bool claimSeen;  // a back end opens the file and believes its headers
    };
    // A time scale of 0 is read as 1, or the file refused.
    const Case cases[] = {{"scale 1, duration 2^32-1", 1, 0xFFFFFFFFu, true}, {"scale 0", 0, 2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes bytes = ReadBytes(clip);
        ASSERT_TRUE(ClaimDuration(bytes, c.scale, c.duration));
        WriteBytes(dir.File("lying.mp4"), bytes);
        const std::wstring path = Wide(dir.File("lying.mp4"));
        std::unique_ptr<MoviePlayer> players[] = {std::make_unique<DSMoviePlayer>(path, false),
                                                  std::make_unique<QTMoviePlayer>(path)};
        for (const auto& player : players) {
            SCOPED_TRACE(testing::PrintToString(player->GetPlayerName()));
            // A back end may refuse a time scale of 0 outright; one that opens keeps the pictures' end.
            if (!player->OpenIfNeeded())
                continue;
            EXPECT_NEAR(player->GetDuration(), 50, 1.01);
            EXPECT_LE(player->GetOut(), 51);
            player->CloseIfOpen();
        }
        if (c.claimSeen) {
            EXPECT_TRUE(trace->HasPrefix(L"DirectShow: movie " + path + L" claims a duration of ") ||
                        trace->HasPrefix(L"QuickTime: movie " + path + L" claims a duration of "))
                << testing::PrintToString(trace->LogLines());
        }
    }
}

TEST_F(MovieDurationTest, AnHonestDurationIsKept)
{
    const std::string clip = Clip();
    ASSERT_FALSE(clip.empty());
    EXPECT_NEAR(CheckMovieDuration(L"DirectShow", Wide(clip), 2.0), 2.0, 1e-9);
    // Unknown to FFmpeg: the claim stands.
    TempDir dir;
    WriteBytes(dir.File("noise.mp4"), Bytes(4096, 0x11));
    EXPECT_EQ(CheckMovieDuration(L"DirectShow", Wide(dir.File("noise.mp4")), 7.0), 7.0);
    EXPECT_TRUE(trace->LogLines().empty()) << testing::PrintToString(trace->LogLines());
}

} // namespace
