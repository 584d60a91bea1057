#include "control/beat/BeatDetection.h"
#include "control/TempoService.h"

#include "tests/support/ClickTracks.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// An input opened like the wave input (1 024-byte buffers), fed by hand.
class StubInput : public AudioSource {
public:
    bool Open(const AudioFormat& format) override
    {
        m_sampleRate = format.sampleRate;
        m_bitsPerSample = format.bitsPerSample;
        m_channels = format.channels;
        m_bufferSize = 1024;
        return true;
    }
    void Close() override {}
    bool Start() override { return true; }
    bool Stop() override { return true; }

    void Deliver(const std::int16_t* samples, int count)
    {
        std::vector<std::uint8_t> bytes(count * 2);
        std::memcpy(bytes.data(), samples, bytes.size());
        AudioBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
        NotifyBuffer(buffer);
    }
};

constexpr int kSamples = 512;
constexpr double kGap = kSamples * 1000.0 / 44100.0;

struct DetectionTest : ::testing::Test {
    void SetUp() override
    {
        BeatTracker::MarkRunStart();
        input.Open(AudioFormat{44100, 16, 1});
    }
    ScopedFakeSysTime clock{5000};
    StubInput input;
};

// Feeds buffers in turn with the fake program clock at the time each is
// captured, running a 30 ms timer tick in between; returns the ticks whose
// beat flag was set, as their times in ms.
std::vector<long> Play(FakeSysTime& clock, StubInput& input, BeatDetection& detection,
                       const std::vector<std::int16_t>& audio)
{
    std::vector<long> beatTicks;
    long nextTick = 30;
    for (long b = 0; (b + 1) * kSamples <= static_cast<long>(audio.size()); ++b) {
        const long now = std::lround(b * kGap);
        while (nextTick <= now) {
            clock.Set(5000 + static_cast<std::uint32_t>(nextTick));
            detection.Update();
            if (detection.IsBeat())
                beatTicks.push_back(nextTick);
            nextTick += 30;
        }
        clock.Set(5000 + static_cast<std::uint32_t>(now));
        input.Deliver(audio.data() + b * kSamples, kSamples);
    }
    return beatTicks;
}

} // namespace

TEST_F(DetectionTest, AttachingAndReleasing)
{
    BeatDetection detection;
    EXPECT_EQ(detection.GetBPM(), 120.0f);
    EXPECT_FALSE(detection.IsBeat());
    EXPECT_FALSE(detection.SetAudioSource(nullptr));
    EXPECT_EQ(detection.GetTracker(), nullptr);

    ASSERT_TRUE(detection.SetAudioSource(&input));
    ASSERT_NE(detection.GetTracker(), nullptr);
    EXPECT_EQ(detection.GetTracker()->GetSamplesPerBuffer(), 512);
    EXPECT_EQ(detection.GetTracker()->GetSampleRate(), 44100.0);
    EXPECT_EQ(input.CountObservers(), 1);

    StubInput other;
    other.Open(AudioFormat{48000, 16, 2});
    ASSERT_TRUE(detection.SetAudioSource(&other));
    EXPECT_EQ(input.CountObservers(), 0);
    EXPECT_EQ(other.CountObservers(), 1);
    EXPECT_EQ(detection.GetTracker()->GetSamplesPerBuffer(), 256);

    detection.ReleaseTracker();
    EXPECT_EQ(other.CountObservers(), 0);
    EXPECT_EQ(detection.GetTracker(), nullptr);
    EXPECT_EQ(detection.GetAudioSource(), nullptr);

    // The destructor lets go of a source that is still observed.
    {
        BeatDetection scoped;
        ASSERT_TRUE(scoped.SetAudioSource(&input));
    }
    EXPECT_EQ(input.CountObservers(), 0);
}

TEST_F(DetectionTest, FormatsThatCannotBeTrackedAttachNothing)
{
    const struct {
        const char* what;
        AudioFormat format;
        bool open;
    } cases[] = {
        {"not opened: no buffer size", {44100, 16, 1}, false},
        {"no whole byte per frame", {44100, 4, 1}, true},
        {"too slow to decimate", {1000, 16, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StubInput source;
        if (c.open)
            source.Open(c.format);
        BeatDetection detection;
        EXPECT_FALSE(detection.SetAudioSource(&source));
        EXPECT_EQ(detection.GetTracker(), nullptr);
        EXPECT_EQ(source.CountObservers(), 0);
    }
}

TEST_F(DetectionTest, ShortBuffersAreSkipped)
{
    // 8-bit mono announces 1 024 samples per buffer: its 1 024-byte buffers
    // hold too few bytes for 16-bit samples and are not read past their end.
    StubInput eightBit;
    eightBit.Open(AudioFormat{44100, 8, 1});
    BeatDetection detection;
    ASSERT_TRUE(detection.SetAudioSource(&eightBit));
    const std::vector<std::int16_t> loud(kSamples, 30000);
    eightBit.Deliver(loud.data(), kSamples);
    EXPECT_EQ(detection.GetTracker()->GetGap(), 0.0); // never processed

    ASSERT_TRUE(detection.SetAudioSource(&input));
    input.Deliver(loud.data(), kSamples - 1);
    EXPECT_EQ(detection.GetTracker()->GetGap(), 0.0);
    input.Deliver(loud.data(), kSamples);
    EXPECT_NE(detection.GetTracker()->GetGap(), 0.0);
}

TEST_F(DetectionTest, ABeatIsLatchedUntilTheNextTick)
{
    BeatDetection detection;
    ASSERT_TRUE(detection.SetAudioSource(&input));
    const ClickTrack track = MakeClickTrack(120, 1);
    // The first decision after set-up is an accepted beat once 250 ms have
    // passed since the program clock's 0, with the period the decision starts
    // on, 500 ms.
    clock->Set(5000 + 1000);
    input.Deliver(track.samples.data(), kSamples);
    EXPECT_FALSE(detection.IsBeat());
    EXPECT_FLOAT_EQ(detection.GetBPM(), 120.0f);

    EXPECT_TRUE(detection.Update());
    EXPECT_TRUE(detection.IsBeat());
    EXPECT_TRUE(detection.IsBeat()); // reading does not clear it
    detection.Update();
    EXPECT_FALSE(detection.IsBeat());
}

TEST_F(DetectionTest, ClickTrackGivesTheTempoAndABeatOnTicksOnceAPeriod)
{
    const struct {
        double bpm;
        int minBeats;
    } cases[] = {{120.0, 28}, {140.0, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpm);
        BeatTracker::MarkRunStart();
        BeatDetection detection;
        ASSERT_TRUE(detection.SetAudioSource(&input));
        const ClickTrack track = MakeClickTrack(c.bpm, 30);
        const std::vector<long> ticks = Play(*clock, input, detection, track.samples);

        EXPECT_NEAR(detection.GetBPM(), c.bpm, 1.5);
        // In the last 15 s: one beat tick per click, never two in a row.
        int late = 0;
        for (size_t i = 1; i < ticks.size(); ++i) {
            if (ticks[i] < 15000)
                continue;
            ++late;
            EXPECT_GT(ticks[i] - ticks[i - 1], 60000.0 / c.bpm / 2.0) << ticks[i];
            EXPECT_LT(ticks[i] - ticks[i - 1], 60000.0 / c.bpm + 45.0) << ticks[i];
        }
        EXPECT_GE(late, c.minBeats);
    }
}

TEST_F(DetectionTest, TheTempoServiceFollowsTheDetection)
{
    BeatDetection detection;
    ASSERT_TRUE(detection.SetAudioSource(&input));
    TempoService* service = TempoService::GetInstance();
    service->SetBPM(77.0f);
    service->SetTempoSource(&detection);
    const ClickTrack track = MakeClickTrack(140, 1);
    clock->Set(5000 + 1000);
    input.Deliver(track.samples.data(), kSamples);
    service->Update();
    EXPECT_TRUE(service->IsBeat());
    EXPECT_FLOAT_EQ(service->GetBPM(), detection.GetBPM());
    EXPECT_GE(service->GetBPM(), 90.0f);
    EXPECT_LT(service->GetBPM(), 180.0f);
    service->ClearTempoSource();
    // The service's own tempo, 77, must not reach the service's tests.
    DeleteSingleton<TempoService>();
}

TEST_F(DetectionTest, AudioThreadAgainstTicks)
{
    // The audio thread tracks buffers while this thread ticks and reads: the
    // tempo and beats cross as atomic values (ThreadSanitizer checks), and a
    // pending beat stays until a tick takes it, so the ticks see at least one.
    BeatDetection detection;
    ASSERT_TRUE(detection.SetAudioSource(&input));
    const ClickTrack track = MakeClickTrack(120, 10);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (long b = 0; (b + 1) * kSamples <= static_cast<long>(track.samples.size()); ++b) {
            clock->Set(5000 + static_cast<std::uint32_t>(std::lround(b * kGap)));
            input.Deliver(track.samples.data() + b * kSamples, kSamples);
        }
        done.store(true);
    });
    int beats = 0;
    bool finished = false;
    while (!finished) {
        finished = done.load();
        detection.Update();
        beats += detection.IsBeat();
        const float bpm = detection.GetBPM();
        EXPECT_TRUE(bpm == 120.0f || (bpm >= 90.0f && bpm < 180.0f));
    }
    audio.join();
    detection.Update();
    beats += detection.IsBeat();
    EXPECT_GE(beats, 1);
    detection.ReleaseTracker();
}
