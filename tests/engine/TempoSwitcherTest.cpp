// The tempo switcher: what Initialize makes of the audio input it finds (none,
// one that fails, a click track), its log lines, tap tempo on the program
// clock, and a shutdown that may come twice or after a failed start.
#include "control/audio/AudioAnalyzer.h"
#include "control/audio/AudioInputEnumerator.h"
#include "control/beat/BeatDetection.h"
#include "control/beat/BeatTracker.h"
#include "control/ControllerService.h"
#include "control/TempoService.h"
#include "control/audio/W32AudioInput.h"
#include "engine/PVTempoSwitcher.h"
#include "platform/audio/CaptureSelection.h"
#include "platform/audio/PacingClock.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FakeTempoSource.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/ScopedControlRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform_audio;

namespace {

// Runs the switcher against audio inputs that are absent, refuse to work or deliver clicks, and
// against presses of a tap button. Time comes from clocks the tests move themselves, so tempos
// follow from exact intervals and not from the speed of the machine. The switcher, the analyser
// and the tempo service are singletons, deleted before and after each test. Taps reach the
// switcher through a channel it observes, while sound goes from the input to the beat detection
// and the analyser. Shutdown has to undo both links.
constexpr std::uint32_t kClockStart = 1000; // ms of the fake clock at program time 0

// An input whose open or start can be refused, counting its calls; with
// bufferSize 0 its format is one the beat detection cannot track.
class RefusingInput : public AudioInput {
public:
    RefusingInput(bool openResult, bool startResult, std::int32_t bufferSize)
        : openResult(openResult), startResult(startResult), bufferSize(bufferSize)
    {
    }
    // Takes over the format asked for but reports its own buffer size, and does so even when it
    // then refuses. A size of 0 thus gets past Open and Start and fails later, at the beat
    // detection.
    bool Open(const AudioFormat& format) override
    {
        ++opens;
        m_sampleRate = format.sampleRate;
        m_bitsPerSample = format.bitsPerSample;
        m_channels = format.channels;
        m_bufferSize = bufferSize;
        return openResult;
    }
    void Close() override { ++closes; }
    bool Start() override
    {
        ++starts;
        return startResult;
    }
    bool Stop() override
    {
        ++stops;
        return true;
    }
    bool openResult, startResult;
    std::int32_t bufferSize;
    int opens = 0, closes = 0, starts = 0, stops = 0;
};

struct TempoSwitcherTest : ::testing::Test {
    // The singletons may be left from an earlier test, with its tempo or its observers, so each
    // test begins without them.
    void SetUp() override
    {
        DeleteSingleton<PVTempoSwitcher>();
        DeleteSingleton<AudioAnalyzer>();
        DeleteSingleton<TempoService>();
    }
    void TearDown() override
    {
        // The switcher lets go of the tap channel before the control room
        // goes, and of the input before the enumerator goes.
        if (PVTempoSwitcher* switcher = PVTempoSwitcher::PeekInstance())
            switcher->Shutdown();
        DeleteSingleton<PVTempoSwitcher>();
        AudioInputEnumerator::Uninstall();
        DeleteSingleton<AudioAnalyzer>();
        DeleteSingleton<TempoService>();
        InstallPacingClock(nullptr);
        ClearCaptureSelection();
    }

    static PVTempoSwitcher* Switcher() { return PVTempoSwitcher::GetInstance(); }
    static TempoService* Tempo() { return TempoService::GetInstance(); }
    static void Select(CaptureSelection::Kind kind)
    {
        CaptureSelection selection;
        selection.kind = kind;
        // Set for every kind, though it matters to the click track, whose tempo is expected to
        // come out as 120.
        selection.bpm = 120.0;
        SetCaptureSelection(selection);
    }
    // The tap button goes to value at the program time.
    void TapAt(double seconds, float value)
    {
        // The clock is moved before the button, because the press is timed while the channel
        // notifies its observers. Rounding keeps a product such as 11.4 * 1000 from being cut to
        // the millisecond below, so a tap at 11.4 s sets the clock to 12400.
        clock->Set(kClockStart + static_cast<std::uint32_t>(std::lround(seconds * 1000.0)));
        tap->SetValue(value, true);
        tap->Notify();
    }

    ScopedFakeSysTime clock{kClockStart};
    ScopedTrace<> trace;
    ScopedControlRoom room;
    // Must stay after room: members are made in the order they are declared, and this one is asked
    // from it.
    Channel* tap = room.Map(L"BPM_TAP");
};

TEST_F(TempoSwitcherTest, WithoutAnAudioDeviceItFailsQuietlyAndStillTakesTaps)
{
    Select(CaptureSelection::Kind::None);
    AudioInputEnumerator::Install(new W32AudioInputEnumerator);
    EXPECT_FALSE(Switcher()->Initialize());
    // No line reports an error: having no device is an ordinary state and not a failure to log.
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Initialize audio input"});
    EXPECT_EQ(Switcher()->GetAudioInput(), nullptr);
    EXPECT_EQ(Switcher()->GetBeatDetection(), nullptr);
    EXPECT_EQ(Switcher()->GetTapChannel(), tap);
    EXPECT_EQ(tap->CountObservers(), 1);

    // Each pair comes after a pause of at least 5 s, so its first press only
    // notes the time, also the very first press of all at 1 s.
    const struct {
        // The tempo is 60 divided by the gap in seconds: 0.5 gives 120 and 0.4 gives 150. A gap of
        // 4.9 still counts and gives about 12.2, while 5.0 is already a pause and changes nothing.
        // A gap of 0 has no tempo.
        double gap;
        float bpm; // 90: left alone
    } pairs[] = {{0.5, 120.0f}, {0.4, 150.0f}, {4.9, 60.0f / 4.9f}, {5.0, 90.0f}, {0.0, 90.0f}};
    FakeTempoSource followed;
    double t = 1.0;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.gap);
        // Sets a known tempo and a source to follow before each pair, so that a pair without
        // effect can be told from one that took over.
        Tempo()->SetBPM(90.0f);
        Tempo()->SetTempoSource(&followed);
        TapAt(t, 1.0f);
        TapAt(t + 0.05, 0.0f);
        EXPECT_EQ(Tempo()->GetTempoSource(), &followed) << "a first press only notes its time";
        EXPECT_FLOAT_EQ(Tempo()->GetOwnBPM(), 90.0f);
        // For the gap of 0, this sets the clock back from t + 0.05 to t, so both presses carry the
        // same time.
        TapAt(t + pair.gap, 1.0f);
        EXPECT_FLOAT_EQ(Tempo()->GetOwnBPM(), pair.bpm);
        // A tempo that was tapped puts an end to following the source. Where the tempo was left
        // alone, the source stays.
        EXPECT_EQ(Tempo()->GetTempoSource(), pair.bpm == 90.0f ? &followed : nullptr);
        // The press is noted even when it yields no tempo, since the next one is measured from it.
        EXPECT_NEAR(Switcher()->GetLastPress().value_or(-1.0), t + pair.gap, 1e-9);
        TapAt(t + pair.gap + 0.05, 0.0f);
        EXPECT_NEAR(Switcher()->GetLastRelease().value_or(-1.0), t + pair.gap + 0.05, 1e-9);
        // The last release is at most 5.05 s after t, so nearly 15 s are left before the next
        // pair.
        t += 20.0;
    }
    // The source is a local of this test, and the service must not point at it once the test has
    // returned.
    Tempo()->ClearTempoSource();

    Switcher()->Shutdown();
    Switcher()->Shutdown();
    EXPECT_EQ(tap->CountObservers(), 0);
    EXPECT_EQ(Switcher()->GetTapChannel(), nullptr);
}

TEST_F(TempoSwitcherTest, AnInputThatFailsIsLoggedAndLeftAlone)
{
    // An input that never opened is not closed, and one that opened but did not start is closed
    // once and not stopped. A format the beat detection cannot track still counts as success: the
    // analyser runs without it.
    const struct {
        const char* what;
        bool open, start;
        std::int32_t bufferSize;
        bool result;
        std::vector<std::wstring> lines;
        int closes; // by Initialize and two Shutdowns
    } cases[] = {
        {"open refused", false, true, 1024, false, {L"Initialize audio input"}, 0},
        {"start refused",
         true,
         false,
         1024,
         false,
         {L"Initialize audio input", L"Couldn't initialize default audio input\n"},
         1},
        {"untrackable format",
         true,
         true,
         0,
         true,
         {L"Initialize audio input", L"Initialize beat detection and tempo services",
          L"Couldn't initialize beat detection service\n", L"Initialize audio analyser and controller source"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace->Clear();
        DeleteSingleton<PVTempoSwitcher>();
        auto* enumerator = new AudioInputEnumerator;
        // The test keeps this pointer to read the counters, so the checks come before the
        // enumerator is uninstalled.
        auto* input = new RefusingInput(c.open, c.start, c.bufferSize);
        enumerator->Append(input);
        AudioInputEnumerator::Install(enumerator);

        EXPECT_EQ(Switcher()->Initialize(), c.result);
        EXPECT_EQ(trace->LogLines(), c.lines);
        EXPECT_EQ(Switcher()->GetBeatDetection(), nullptr);
        EXPECT_EQ(Tempo()->GetTempoSource(), nullptr);
        EXPECT_EQ(tap->CountObservers(), 1) << "taps work without audio";

        // The second call must change nothing: the counts of closes and stops below are those of a
        // single one.
        Switcher()->Shutdown();
        Switcher()->Shutdown();
        EXPECT_EQ(input->closes, c.closes);
        EXPECT_EQ(input->stops, c.result ? 1 : 0) << "only a started input is stopped";
        EXPECT_EQ(input->CountObservers(), 0);
        EXPECT_EQ(tap->CountObservers(), 0);
        AudioInputEnumerator::Uninstall();
    }
}

TEST_F(TempoSwitcherTest, AClickTrackFeedsTheBeatDetectionAndTheAnalyser)
{
    StepClock pacing;
    InstallPacingClock(&pacing);
    Select(CaptureSelection::Kind::Click);
    AudioInputEnumerator::Install(new W32AudioInputEnumerator);
    BeatTracker::MarkRunStart();

    ASSERT_TRUE(Switcher()->Initialize());
    EXPECT_EQ(trace->LogLines(), (std::vector<std::wstring>{L"Initialize audio input",
                                                            L"Initialize beat detection and tempo services",
                                                            L"Initialize audio analyser and controller source"}));
    auto* input = dynamic_cast<W32AudioInput*>(Switcher()->GetAudioInput());
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsRunning());
    BeatDetection* detection = Switcher()->GetBeatDetection();
    ASSERT_NE(detection, nullptr);
    EXPECT_EQ(Tempo()->GetTempoSource(), detection);
    AudioAnalyzer* analyzer = AudioAnalyzer::GetInstance();
    // The channel found by its full name is the analyser's own object and not a copy, so values
    // set by the analyser are seen at once by whoever looks it up.
    EXPECT_EQ(ControllerService::Get()->FindChannel(L"audio:0:volume"), analyzer->GetChannel(L"volume"));

    // Ten seconds of capture in 1 ms steps on both clocks, with a 30 ms tick.
    int beatTicks = 0;
    float loudest = 0.0f;
    for (int ms = 1; ms <= 10000; ++ms) {
        clock->Set(kClockStart + ms);
        // The pacing clock counts in nanoseconds, so a million is the same millisecond the other
        // clock moves. If the two drifted apart, sound and program time would no longer agree.
        pacing.Advance(1000000);
        if (ms % 30 == 0) {
            ControllerService::Get()->Update(ms / 1000.0);
            Switcher()->Tick();
            // Beats are counted in the second half only, when the detection has had five seconds
            // to settle. Five seconds at 120 beats a minute hold 10 beats, and the bounds below
            // allow two either way.
            beatTicks += Tempo()->IsBeat() && ms > 5000 ? 1 : 0;
            loudest = std::max(loudest, analyzer->GetVolume());
        }
    }
    EXPECT_NEAR(Tempo()->GetBPM(), 120.0f, 3.0f);
    EXPECT_GE(beatTicks, 8) << "about two beats a second";
    EXPECT_LE(beatTicks, 12);
    EXPECT_GT(loudest, 0.0f);

    // Taps take the tempo over; a short hold keeps it, a 4 s hold gives it back.
    TapAt(11.0, 1.0f);
    TapAt(11.1, 0.0f);
    // The presses at 11.0 and 11.4 are 0.4 s apart, which makes 150. The second is held for 2 s,
    // which is not yet long enough to hand the tempo back.
    TapAt(11.4, 1.0f);
    TapAt(13.4, 0.0f);
    EXPECT_EQ(Tempo()->GetTempoSource(), nullptr);
    EXPECT_FLOAT_EQ(Tempo()->GetBPM(), 150.0f);
    TapAt(14.0, 1.0f);
    TapAt(18.0, 0.0f);
    EXPECT_EQ(Tempo()->GetTempoSource(), detection);

    Switcher()->Shutdown();
    // Shutdown closes the input but leaves the object with the enumerator, so it can still be
    // asked.
    EXPECT_FALSE(input->IsRunning());
    EXPECT_FALSE(input->IsOpen());
    EXPECT_EQ(Tempo()->GetTempoSource(), nullptr) << "the deleted detection is no longer followed";
    EXPECT_EQ(Switcher()->GetBeatDetection(), nullptr);
    Switcher()->Shutdown();
}

} // namespace
