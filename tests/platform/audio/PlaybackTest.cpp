// Which playback device sound goes to, and the recording device's account
// of when it heard what.
#include "platform/audio/Playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

using namespace platform_audio;

namespace {

// Milliseconds, moved by hand. The recording test expects it to start at 1000, and the other tests
// leave it alone.
std::atomic<std::uint32_t> g_now{1000};
std::uint32_t Clock()
{
    return g_now.load();
}

struct PlaybackTest : ::testing::Test {
    // The selection, device name, recordings and environment variable outlive a test, so they are
    // cleared to give the next one the defaults.
    void TearDown() override
    {
        ClearPlaybackSelection();
        SetPlaybackDeviceName("");
        ClearPlaybackRecordings();
        unsetenv("PAVO_AUDIO_OUTPUT");
    }
};

TEST_F(PlaybackTest, TextFormsNameADeviceOrAreRefused)
{
    struct Case {
        const char* text;
        bool ok;
        PlaybackSelection::Kind kind;
        const char* described;
    };
    // Only the first colon separates, so "plughw:1,0" keeps its own. For refused texts the kind is
    // a filler that is never compared.
    const Case cases[] = {
        {"alsa", true, PlaybackSelection::Kind::Alsa, "alsa:default"},
        {"alsa:plughw:1,0", true, PlaybackSelection::Kind::Alsa, "alsa:plughw:1,0"},
        {"record", true, PlaybackSelection::Kind::Record, "record"},
        {"none", true, PlaybackSelection::Kind::None, "none"},
        {"alsa:", false, {}, nullptr},
        {"", false, {}, nullptr},
        {"pulse", false, {}, nullptr},
        {"record:x", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        PlaybackSelection s;
        // The marker shows that a refused text leaves the caller's selection as it was.
        s.alsaName = "untouched";
        EXPECT_EQ(ParsePlaybackSelection(c.text, s), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(s.alsaName, "untouched") << c.text;
            continue;
        }
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(DescribePlayback(s), c.described) << c.text;
    }
}

TEST_F(PlaybackTest, TheSettingWinsOverTheEnvironmentWhichWinsOverTheDeviceName)
{
    // Goes from the weakest source to the strongest: built-in default, device name, environment,
    // explicit setting. Each step leaves the weaker ones in place, so the result shows which one
    // wins.
    EXPECT_EQ(DescribePlayback(GetPlaybackSelection()), "alsa:default");
    SetPlaybackDeviceName("hw:2,0");
    EXPECT_EQ(GetPlaybackSelection().alsaName, "hw:2,0");
    setenv("PAVO_AUDIO_OUTPUT", "alsa:null", 1);
    EXPECT_EQ(GetPlaybackSelection().alsaName, "null");
    PlaybackSelection record;
    record.kind = PlaybackSelection::Kind::Record;
    SetPlaybackSelection(record);
    EXPECT_EQ(GetPlaybackSelection().kind, PlaybackSelection::Kind::Record);
    ClearPlaybackSelection();
    // A misspelt device never falls back to live sound.
    setenv("PAVO_AUDIO_OUTPUT", "alsa-default", 1);
    EXPECT_EQ(GetPlaybackSelection().kind, PlaybackSelection::Kind::None);
    // Kind None yields no stream at all, so callers have to check for null before opening.
    EXPECT_EQ(CreatePlaybackStream(GetPlaybackSelection(), Clock), nullptr);
}

TEST_F(PlaybackTest, TheRecordingHearsItsQueueOnTheClockAndWaitsWhenItRunsDry)
{
    PlaybackSelection record;
    record.kind = PlaybackSelection::Kind::Record;
    auto stream = CreatePlaybackStream(record, Clock);
    std::string error;
    ASSERT_TRUE(stream->Open(1000, 1, error));
    auto recordings = GetPlaybackRecordings();
    ASSERT_EQ(recordings.size(), 1u);
    PlaybackRecording& heard = *recordings[0];
    // 100 ms at 1000 frames a second.
    ASSERT_EQ(stream->Space(error), 100);
    // Each frame's value is its own index, which lets the checks below tell which frames were
    // heard. Of the 150 offered, only the 100 that fit are taken.
    std::vector<std::int16_t> frames(150);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = std::int16_t(i);
    EXPECT_EQ(stream->Write(frames.data(), 150, error), 100);
    // At 1000 frames a second one millisecond plays one frame: 30 are heard and 70 stay queued.
    g_now += 30;
    EXPECT_EQ(stream->Queued(), 70);
    EXPECT_EQ(heard.Heard().size(), 30u);
    // Dropped frames are never heard; the next write is heard when it comes.
    stream->Drop();
    // The clock reaches 1080 with nothing queued, so no frames are added for this gap.
    g_now += 50;
    EXPECT_EQ(heard.Heard().size(), 30u);
    // Frames 100 to 119 start at 1080 and last 20 ms. The 40 ms step outruns them, giving 30 + 20
    // = 50 heard and an empty queue.
    EXPECT_EQ(stream->Write(frames.data() + 100, 20, error), 20);
    g_now += 40;
    const auto all = heard.Heard();
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all[29], 29);
    EXPECT_EQ(all[30], 100);
    // HeardAt turns a position among the heard frames into clock time: frame 10 at 1000 + 10, and
    // frame 30, the first after the gap, at 1080.
    EXPECT_DOUBLE_EQ(heard.HeardAt(10), 1010);
    EXPECT_DOUBLE_EQ(heard.HeardAt(30), 1080);
    EXPECT_EQ(stream->Queued(), 0);

    heard.FailWrites();
    // Failure is a negative count with a reason in error, as distinct from 0, which would mean a
    // full queue.
    EXPECT_LT(stream->Space(error), 0);
    EXPECT_FALSE(error.empty());
}

TEST_F(PlaybackTest, AnAlsaDeviceThatDoesNotExistFailsToOpenWithItsReason)
{
    PlaybackSelection missing;
    ASSERT_TRUE(ParsePlaybackSelection("alsa:pavo_no_such_device", missing));
    auto stream = CreatePlaybackStream(missing, Clock);
    // Creating the stream doesn't yet look for the device; a missing one shows up in Open.
    ASSERT_NE(stream, nullptr);
    std::string error;
    EXPECT_FALSE(stream->Open(48000, 2, error));
    EXPECT_NE(error.find("pavo_no_such_device"), std::string::npos) << error;
}

} // namespace
