// The QuickTime player's sound, heard by the recording playback device on
// the test's stepped clock: in step with the pictures, the volume, pausing,
// stopping, seeking and looping, the sound switch, two movies at once, and
// devices that cannot be opened or that fail. One test goes through ALSA's
// file plugin, as users' sound goes through ALSA.
#include "QTFixture.h"

#include "platform/audio/Playback.h"
#include "platform/quicktime/MovieSound.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

using platform_audio::PlaybackRecording;
using Samples = std::vector<std::int16_t>;

constexpr auto kPatience = std::chrono::seconds(20);
constexpr std::uint32_t kStepMs = 20;
constexpr double kFullScale = 32767;

// Left-channel statistics of frames [from, to) of stereo samples.
double Rms(const Samples& s, std::size_t from, std::size_t to)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t f = from; f < to && 2 * f < s.size(); ++f, ++n)
        sum += double(s[2 * f]) * s[2 * f];
    return n ? std::sqrt(sum / double(n)) : 0;
}

double Frequency(const Samples& s, std::size_t from, std::size_t to, unsigned rate)
{
    int crossings = 0;
    for (std::size_t f = from + 1; f < to && 2 * f < s.size(); ++f)
        if ((s[2 * f - 2] < 0) != (s[2 * f] < 0))
            ++crossings;
    return to > from ? crossings / 2.0 / (double(to - from) / rate) : 0;
}

// How far the left channel of frames [from, to) is from one unbroken sine of
// that frequency: the residual's RMS over the fitted sine's. A skip, a
// repeat or a jump of the sound shows as a large residual.
double Residual(const Samples& s, std::size_t from, std::size_t to, double frequency, unsigned rate)
{
    const double w = 2 * M_PI * frequency / rate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t f = from; f < to; ++f) {
        const double sn = std::sin(w * double(f)), cs = std::cos(w * double(f)), y = s[2 * f];
        ss += sn * sn, sc += sn * cs, cc += cs * cs, ys += y * sn, yc += y * cs;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double residual = 0, fitted = 0;
    for (std::size_t f = from; f < to; ++f) {
        const double fit = a * std::sin(w * double(f)) + b * std::cos(w * double(f));
        residual += (s[2 * f] - fit) * (s[2 * f] - fit);
        fitted += fit * fit;
    }
    return fitted > 0 ? std::sqrt(residual / fitted) : 1;
}

// The first frame at or after from louder than the threshold, or npos.
std::size_t Onset(const Samples& s, std::size_t from, int threshold)
{
    for (std::size_t f = from; 2 * f < s.size(); ++f)
        if (std::abs(int(s[2 * f])) > threshold)
            return f;
    return std::string::npos;
}

struct QTMovieSoundTest : QTFixture {
    void SetUp() override
    {
        QTFixture::SetUp();
        UseOutput("record");
        platform_audio::ClearPlaybackRecordings();
    }
    void TearDown() override
    {
        players.clear();
        platform_audio::ClearPlaybackSelection();
        platform_audio::ClearPlaybackRecordings();
        QTFixture::TearDown();
    }

    static void UseOutput(const std::string& text)
    {
        platform_audio::PlaybackSelection selection;
        ASSERT_TRUE(platform_audio::ParsePlaybackSelection(text, selection)) << text;
        platform_audio::SetPlaybackSelection(selection);
    }

    // Four seconds of pictures at 10 a second and a 440 Hz tone that is
    // silent for the first second, then a quarter, a half and three
    // quarters of full scale for a second each.
    static std::string SoundMovie()
    {
        return Movie("steps.mov", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 10), "-f", "lavfi", "-i",
                                   "aevalsrc=if(lt(t\\,1)\\,0\\,0.25*floor(t))*sin(2*PI*440*t):s=44100:d=4",
                                   "-frames:v", "40", "-c:v", "mjpeg", "-c:a", "pcm_s16le"});
    }
    static double StepLevel(int second) { return 0.25 * second * kFullScale / std::sqrt(2.0); }

    QTMoviePlayer& Started(const std::string& path)
    {
        players.push_back(Open(path));
        QTMoviePlayer& player = *players.back();
        EXPECT_TRUE(player.IsOpen());
        EXPECT_TRUE(player.Start());
        return player;
    }

    static std::uint32_t Now() { return quicktime::ReadToolboxClock(); }

    // The recording of that place, once made; a missing one ends the test.
    static PlaybackRecording& Recording(std::size_t index)
    {
        auto all = Recordings(index + 1);
        if (all.size() <= index)
            throw std::runtime_error("no recording " + std::to_string(index) + " was made");
        return *all[index];
    }

    // The recordings made so far, once there are that many.
    static std::vector<std::shared_ptr<PlaybackRecording>> Recordings(std::size_t count)
    {
        std::vector<std::shared_ptr<PlaybackRecording>> all;
        WaitUntil(
            [&] {
                all = platform_audio::GetPlaybackRecordings();
                return all.size() >= count;
            },
            kPatience);
        return all;
    }

    // Steps the clock and the players for ms, each step waiting for every
    // recording's writer to have filled it at the new time. each runs after
    // every step.
    void Play(std::uint32_t ms, const std::function<void()>& each = {})
    {
        for (std::uint32_t t = 0; t < ms; t += kStepMs) {
            (*clock)->Advance(kStepMs);
            for (auto& player : players)
                player->Advance(0);
            for (auto& recording : platform_audio::GetPlaybackRecordings())
                ASSERT_TRUE(recording->WaitForPass(Now(), kPatience));
            if (each)
                each();
        }
    }

    // The log lines that begin with the text.
    int LogLines(const std::wstring& prefix) const
    {
        int n = 0;
        for (const std::wstring& line : trace->LogLines())
            if (line.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    std::vector<std::unique_ptr<QTMoviePlayer>> players;
};

TEST_F(QTMovieSoundTest, A440HzTrackIsHeardInStepWithThePictures)
{
    QTMoviePlayer& player = Started(SoundMovie());
    const std::uint32_t started = Now();
    auto recordings = Recordings(1);
    ASSERT_EQ(recordings.size(), 1u);
    PlaybackRecording& heard = *recordings[0];
    EXPECT_EQ(heard.Rate(), 48000u);
    EXPECT_EQ(heard.Channels(), 2u);

    // The clock at which the picture of second 1 (frame 10) first shows.
    std::uint32_t pictureAt = 0;
    Play(2600, [&] {
        if (!pictureAt && ShownValue(player) >= TestMedia::RampLuma(10) - 2)
            pictureAt = Now();
    });
    const Samples samples = heard.Heard();
    const std::size_t onset = Onset(samples, 0, int(0.1 * kFullScale));
    ASSERT_NE(onset, std::string::npos);
    const double onsetAt = heard.HeardAt(onset);
    // Within 100 ms is the aim; the recording device is exact, so a step is the bound here.
    EXPECT_NEAR(onsetAt, started + 1000.0, double(kStepMs));
    ASSERT_NE(pictureAt, 0u);
    EXPECT_NEAR(onsetAt, double(pictureAt), 100.0);

    // A second later the tone is at the next step; both are 440 Hz.
    const std::size_t second = 48000;
    EXPECT_NEAR(Rms(samples, onset + 4800, onset + second - 4800), StepLevel(1), StepLevel(1) * 0.03);
    EXPECT_NEAR(Frequency(samples, onset + 4800, onset + second - 4800, 48000), 440, 3);
    // Heard whole, without a skip or a repeat anywhere in the second.
    EXPECT_LT(Residual(samples, onset + 480, onset + second - 480, 440, 48000), 0.02);
    EXPECT_NEAR(Rms(samples, onset + second + 4800, onset + 2 * second - 28800), StepLevel(2), StepLevel(2) * 0.03);
    EXPECT_NEAR(Frequency(samples, onset + second + 4800, onset + 2 * second - 28800, 48000), 440, 3);
}

TEST_F(QTMovieSoundTest, HalfTheVolumeHalvesTheSamples)
{
    QTMoviePlayer& player = Started(SoundMovie());
    const std::uint32_t started = Now();
    PlaybackRecording& heard = Recording(0);
    Play(1500);
    player.SetVolume(0.5f);
    EXPECT_EQ(player.GetMovie()->GetVolume(), 0x80);
    const std::uint32_t halved = Now();
    Play(400);
    const Samples samples = heard.Heard();
    // Frames by the clock at which they were heard.
    const auto frameAt = [&](double clock) { return std::size_t((clock - heard.HeardAt(0)) * 48); };
    const double full = Rms(samples, frameAt(started + 1100), frameAt(started + 1400));
    const double half = Rms(samples, frameAt(halved + 150), frameAt(halved + 350));
    EXPECT_NEAR(full, StepLevel(1), StepLevel(1) * 0.03);
    EXPECT_NEAR(half / full, 0.5, 0.02);
}

TEST_F(QTMovieSoundTest, TheSoundTrackSwitchesAndTheMoviesRateReachTheSound)
{
    QTMoviePlayer& player = Started(SoundMovie());
    PlaybackRecording& heard = Recording(0);
    quicktime::Track* track = nullptr;
    for (std::int32_t i = 1; i <= player.GetMovie()->GetTrackCount(); ++i)
        if (player.GetMovie()->GetIndTrack(i)->HasCharacteristic(quicktime::kAudioCharacteristic))
            track = player.GetMovie()->GetIndTrack(i);
    ASSERT_NE(track, nullptr);
    Play(1200);
    // The last 100 ms heard after a change and a play: what the stream held
    // before the change has been heard by then.
    const auto lastHeard = [&](const std::function<void()>& change, std::uint32_t ms) {
        change();
        Play(ms);
        const Samples samples = heard.Heard();
        return Samples(samples.end() - std::min<std::ptrdiff_t>(9600, std::ptrdiff_t(samples.size())), samples.end());
    };
    Samples last = lastHeard([&] { track->SetVolume(0x80); }, 300);
    EXPECT_NEAR(Rms(last, 0, last.size() / 2), StepLevel(1) / 2, StepLevel(1) * 0.03);
    const std::size_t before = heard.Heard().size();
    lastHeard([&] { track->SetEnabled(false); }, 300);
    EXPECT_LE(heard.Heard().size(), before + 2 * 48 * kStepMs);
    track->SetEnabled(true);
    track->SetVolume(0x100);
    // Twice as fast: an octave up, still the quarter tone of second 1 until 2.
    player.ShowFrameAt(1.0);
    last = lastHeard([&] { player.ApplySpeed(2.0f); }, 300);
    EXPECT_NEAR(Frequency(last, 0, last.size() / 2, 48000), 880, 6);
    EXPECT_NEAR(Rms(last, 0, last.size() / 2), StepLevel(1), StepLevel(1) * 0.05);
}

TEST_F(QTMovieSoundTest, PausingAndStoppingSilenceTheSoundAtOnce)
{
    QTMoviePlayer& player = Started(SoundMovie());
    PlaybackRecording& heard = Recording(0);
    Play(1500);
    const std::size_t before = heard.Heard().size();

    player.SetPlayState(PlayStatePaused);
    const std::uint32_t paused = Now();
    Play(500);
    Samples samples = heard.Heard();
    // What the device held is dropped: nothing is heard after the pause.
    ASSERT_GE(samples.size(), before);
    EXPECT_LE(heard.HeardAt(samples.size() / 2 - 1), paused + double(kStepMs));
    EXPECT_EQ(heard.Queued(), 0u);

    // Resumed, the tone goes on from where the movie stood.
    player.SetPlayState(PlayStatePlaying);
    const std::uint32_t resumed = Now();
    Play(300);
    samples = heard.Heard();
    std::size_t first = 0;
    while (2 * first < samples.size() && heard.HeardAt(first) < resumed)
        ++first;
    EXPECT_NEAR(Rms(samples, first + 2400, first + 9600), StepLevel(1), StepLevel(1) * 0.03);

    player.Stop();
    const std::uint32_t stopped = Now();
    Play(300);
    samples = heard.Heard();
    EXPECT_LE(heard.HeardAt(samples.size() / 2 - 1), stopped + double(kStepMs));
}

TEST_F(QTMovieSoundTest, ASeekOrALoopMovesTheSoundWithTheMovie)
{
    QTMoviePlayer& player = Started(SoundMovie());
    PlaybackRecording& heard = Recording(0);
    Play(1300);
    // Into the three-quarter second.
    player.ShowFrameAt(3.2);
    const std::uint32_t sought = Now();
    Play(300);
    Samples samples = heard.Heard();
    std::size_t first = 0;
    while (2 * first < samples.size() && heard.HeardAt(first) < sought)
        ++first;
    // What is heard from the seek on is the new place's, within 100 ms.
    EXPECT_NEAR(Rms(samples, first + 4800, first + 12000), StepLevel(3), StepLevel(3) * 0.03);
    const std::size_t loud = Onset(samples, first, int(0.6 * kFullScale));
    ASSERT_NE(loud, std::string::npos);
    EXPECT_LT(heard.HeardAt(loud) - sought, 100.0);

    // Looping over 1.0 to 1.9 s keeps the quarter tone: run on past out,
    // the half tone of second 2 would come.
    player.SetRange(1.0, 1.9);
    player.SetPlayMode(PlayModeLoop);
    player.ShowFrameAt(1.0);
    const std::uint32_t looping = Now();
    Play(2000);
    samples = heard.Heard();
    first = 0;
    while (2 * first < samples.size() && heard.HeardAt(first) < looping + 150)
        ++first;
    EXPECT_NEAR(Rms(samples, first, samples.size() / 2), StepLevel(1), StepLevel(1) * 0.05);
}

TEST_F(QTMovieSoundTest, WithTheSoundSwitchOffNothingIsHeard)
{
    // Off at the opening: the player switches the track off.
    QuicktimeService::GetInstance()->SetSoundFlag(false);
    QTMoviePlayer& silent = Started(SoundMovie());
    Play(1500);
    EXPECT_TRUE(platform_audio::GetPlaybackRecordings().empty());
    silent.Stop();

    // Off while a movie opened with it on plays: that one falls silent too.
    QuicktimeService::GetInstance()->SetSoundFlag(true);
    QTMoviePlayer& heardOnce = Started(SoundMovie());
    PlaybackRecording& heard = Recording(0);
    Play(1200);
    QuicktimeService::GetInstance()->SetSoundFlag(false);
    const std::uint32_t off = Now();
    Play(400);
    const Samples samples = heard.Heard();
    EXPECT_LE(heard.HeardAt(samples.size() / 2 - 1), off + 2.0 * kStepMs);
    heardOnce.SetVolume(0.5f);
    EXPECT_EQ(heardOnce.GetMovie()->GetVolume(), 0x100);
}

TEST_F(QTMovieSoundTest, TwoMoviesAreHeardAtOnceEachOnAStreamOfItsOwn)
{
    Started(SoundMovie());
    ASSERT_EQ(Recordings(1).size(), 1u);
    Play(500);
    QTMoviePlayer& second = Started(SoundMovie());
    second.SetVolume(0.5f);
    auto recordings = Recordings(2);
    ASSERT_EQ(recordings.size(), 2u);
    Play(1200);
    const Samples a = recordings[0]->Heard();
    const Samples b = recordings[1]->Heard();
    // The first movie is in its second second, the second in its first.
    EXPECT_NEAR(Rms(a, a.size() / 2 - 7200, a.size() / 2 - 2400), StepLevel(1), StepLevel(1) * 0.03);
    EXPECT_NEAR(Rms(b, b.size() / 2 - 7200, b.size() / 2 - 2400), StepLevel(1) / 2, StepLevel(1) * 0.03);
}

TEST_F(QTMovieSoundTest, ADeviceThatCannotBeOpenedIsLoggedOnceAndTheMoviePlaysOn)
{
    UseOutput("alsa:pavo_no_such_device");
    QTMoviePlayer& first = Started(SoundMovie());
    const std::wstring line = L"Movie sound: the sound output alsa:pavo_no_such_device cannot be opened";
    WaitUntil([&] { return LogLines(line) != 0; }, kPatience);
    Play(1200);
    EXPECT_NEAR(first.GetCurrentTime(), 1.2, 0.05);
    EXPECT_GE(ShownValue(first), TestMedia::RampLuma(11) - 2);
    // A second movie, and the first started again, try again and say nothing more.
    QTMoviePlayer& second = Started(SoundMovie());
    first.Stop();
    first.Start();
    Play(500);
    EXPECT_NEAR(second.GetCurrentTime(), 0.5, 0.05);
    EXPECT_EQ(LogLines(line), 1);
}

TEST_F(QTMovieSoundTest, ADeviceThatFailsIsLoggedOnceAndTheMoviePlaysOnSilently)
{
    QTMoviePlayer& player = Started(SoundMovie());
    PlaybackRecording& heard = Recording(0);
    Play(1200);
    heard.FailWrites();
    const std::wstring line = L"Movie sound: the sound output failed";
    WaitUntil([&] { return LogLines(line) != 0; }, kPatience);
    const auto written = [&] { return heard.Heard().size() / 2 + heard.Queued(); };
    const std::size_t frames = written();
    Play(600);
    EXPECT_EQ(LogLines(line), 1);
    EXPECT_EQ(written(), frames);
    EXPECT_NEAR(player.GetCurrentTime(), 1.8, 0.05);
}

TEST_F(QTMovieSoundTest, TheThumbnailOfAStoppedMovieIsTakenWithoutASound)
{
    players.push_back(Open(SoundMovie()));
    QTMoviePlayer& player = *players.back();
    ASSERT_TRUE(player.IsOpen());
    ASSERT_NE(player.GetThumbnailFrame(), nullptr);
    EXPECT_TRUE(platform_audio::GetPlaybackRecordings().empty());
    // Played afterwards, it is heard at its volume.
    ASSERT_TRUE(player.Start());
    PlaybackRecording& heard = Recording(0);
    Play(1300);
    const Samples samples = heard.Heard();
    EXPECT_NEAR(Rms(samples, samples.size() / 2 - 7200, samples.size() / 2 - 2400), StepLevel(1),
                StepLevel(1) * 0.03);
}

TEST_F(QTMovieSoundTest, TheSettingsStoreNamesTheAlsaDeviceWhenTheSoundSettingIsApplied)
{
    TempDir prefs;
    Path::SetAlias(L"prefs", Wide(prefs.Path()));
    platform_audio::ClearPlaybackSelection();
    QuicktimeService::GetInstance()->SetSoundFlag(true);
    EXPECT_EQ(platform_audio::DescribePlayback(platform_audio::GetPlaybackSelection()), "alsa:default");
    SetupData::GetInstance()->SetString(QuicktimeService::kSoundDeviceKey, L"plughw:1,0");
    QuicktimeService::GetInstance()->SetSoundFlag(true);
    EXPECT_EQ(platform_audio::DescribePlayback(platform_audio::GetPlaybackSelection()), "alsa:plughw:1,0");
    platform_audio::SetPlaybackDeviceName("");
}

TEST_F(QTMovieSoundTest, ThroughAlsaTheFilePluginGetsTheTone)
{
    TempDir dir;
    const std::string raw = dir.Path() + "/heard.raw";
    UseOutput("alsa:file:FILE=" + raw + ",FORMAT=raw");
    QTMoviePlayer& player = Started(SoundMovie());
    // ALSA's null device takes everything at once, so the file fills
    // whatever the clock does: wait until it holds a second and a half.
    (*clock)->Advance(1100);
    player.Advance(0);
    WaitUntil(
        [&] {
            std::ifstream file(raw, std::ios::binary | std::ios::ate);
            return file && file.tellg() > 48000 * 4;
        },
        kPatience);
    // The stream is closed with its movie.
    players.clear();
    std::ifstream file(raw, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file);
    Samples samples(std::size_t(file.tellg()) / 2);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    ASSERT_GT(samples.size(), 9600u);
    const std::size_t onset = Onset(samples, 0, int(0.1 * kFullScale));
    ASSERT_NE(onset, std::string::npos);
    EXPECT_NEAR(Frequency(samples, onset, onset + 2400, 48000), 440, 10);
    EXPECT_EQ(LogLines(L"Movie sound:"), 0);
}

} // namespace
