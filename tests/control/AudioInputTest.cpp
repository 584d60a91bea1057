/*
 * Drives the capture input with generated tones in place of a sound card, and its DC filter on its
 * own with hand-made samples. The tests choose a source with Select, open and start the input, and
 * let an installed pacing clock move on; buffers then reach the attached observers on the capture
 * thread. Because delivery crosses threads, the observers lock or use atomics. The selection and
 * the clock are global, so the tests put them back, and the clock stays installed until the input
 * is closed or destroyed.
 */
#include "control/audio/AudioInput.h"
#include "control/audio/AudioInputEnumerator.h"
#include "control/audio/W32AudioInput.h"

#include "core/Trace.h"

#include "platform/audio/CaptureSelection.h"
#include "platform/audio/PacingClock.h"
#include "tests/support/FreeRunningClock.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform_audio;

namespace {

// A buffer holds 512 two-byte samples, and 512 / 44100 s is 11.609977 ms.
constexpr std::int64_t kBufferNs = 11609977; // 1 024 bytes of 16-bit mono at 44.1 kHz

// Stubs out the device calls so that FilterSamples and its running average can be tested alone.
class PlainInput : public AudioInput {
public:
    bool Open(const AudioFormat&) override { return true; }
    void Close() override {}
    bool Start() override { return true; }
    bool Stop() override { return true; }
};

// Copies the bytes while Update runs, so the tests can look at them later. The lock guards Update
// against Count; the tests read buffers directly only while the clock stands still or capture is
// stopped.
struct BufferLog : Observer {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> buffers;
    void Update(Observable*, ObservableData* data) override
    {
        auto* buffer = static_cast<AudioBuffer*>(data);
        std::lock_guard<std::mutex> lock(mutex);
        buffers.emplace_back(buffer->GetSamples(), buffer->GetSamples() + buffer->GetByteCount());
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return buffers.size();
    }
};

// Copies the bytes out because a byte vector may not be read through an int16_t pointer. i counts
// samples, so sample 3 starts at byte 6.
std::int16_t SampleAt(const std::vector<std::uint8_t>& b, std::size_t i)
{
    std::int16_t s;
    std::memcpy(&s, &b[2 * i], 2);
    return s;
}

void Select(const char* text)
{
    CaptureSelection s;
    ASSERT_TRUE(ParseCaptureSelection(text, s));
    SetCaptureSelection(s);
}

} // namespace

TEST(AudioInputFilterTest, ConstantInputDecaysWithATimeConstantOfTenThousandSamples)
{
    PlainInput input;
    // For a constant 1000 the average closes a ten-thousandth of the gap per sample and the output
    // is what remains: about 368 after 10000 samples, 135 after 20000 and 50 after 30000, where
    // the average stands near 950.
    std::vector<std::int16_t> samples(30000, 1000);
    input.FilterSamples(samples.data(), 10000);
    input.FilterSamples(samples.data() + 10000, 20000); // the average carries over
    EXPECT_EQ(samples[0], 999); // 1000 - 0.1, truncated
    EXPECT_NEAR(samples[9999], 1000 * std::exp(-1.0), 3);
    EXPECT_NEAR(samples[19999], 1000 * std::exp(-2.0), 3);
    EXPECT_NEAR(samples[29999], 1000 * std::exp(-3.0), 3);
    EXPECT_NEAR(input.GetAverage(), 1000 * (1 - std::exp(-3.0)), 3);
}

TEST(AudioInputFilterTest, ClampsAndTruncatesTowardZero)
{
    struct Case {
        float average;
        std::int16_t in;
        std::int16_t out;
    };
    // The average moves before it is subtracted: from 0, an input of -5 takes it to -0.0005, which
    // leaves the -4.9995 below. The lower limit is -32767, not -32768.
    const Case cases[] = {
        {10.0f, -32768, -32767}, // -32774.7 clamped
        {-10.0f, 32767, 32767},  // 32776.7 clamped
        {0.0f, -5, -4},          // -4.9995 truncated toward zero
        {0.0f, 5, 4},
        {0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        PlainInput input;
        input.SetAverage(c.average);
        std::int16_t s = c.in;
        input.FilterSamples(&s, 1);
        EXPECT_EQ(s, c.out) << c.average << " " << c.in;
    }
}

class W32AudioInputTest : public ::testing::Test {
protected:
    void SetUp() override { InstallPacingClock(&clock); }
    void TearDown() override
    {
        // The input goes first, while its clock is still installed and the log, which a failed
        // assertion may have left attached, still exists.
        input.reset();
        InstallPacingClock(nullptr);
        ClearCaptureSelection();
    }
    StepClock clock;
    std::unique_ptr<W32AudioInput> input = std::make_unique<W32AudioInput>();
    BufferLog log;
};

TEST_F(W32AudioInputTest, DeliversFilteredBuffersAndNothingAfterStop)
{
    // 44100 / 861.3 is a period of 51.2 samples, so a 512-sample buffer holds almost exactly ten
    // periods. The check below steps by 51 and so stays near the start of each period, where the
    // average has come back close to zero. Buffer 1 starts at sample 512 of the tone.
    Select("tone:861.3:8000");
    ASSERT_TRUE(input->Open(AudioFormat{44100, 16, 1}));
    EXPECT_EQ(input->GetBufferSize(), 1024);
    EXPECT_EQ(input->GetChannels(), 1);
    input->AddObserver(&log);
    ASSERT_TRUE(input->Start());
    clock.Advance(3 * kBufferNs);
    // Counting straight after Advance relies on it returning only when the due buffers have been
    // delivered.
    ASSERT_EQ(log.Count(), 3u);
    for (const auto& b : log.buffers)
        EXPECT_EQ(b.size(), 1024u);
    // The tone has no DC: the filter changes it by less than a step.
    for (std::size_t i = 0; i < 512; i += 51)
        EXPECT_NEAR(SampleAt(log.buffers[1], i), 8000 * std::sin(2 * M_PI * 861.3 * double(512 + i) / 44100), 2.0);

    ASSERT_TRUE(input->Stop());
    EXPECT_FALSE(input->IsRunning());
    clock.Advance(3 * kBufferNs);
    EXPECT_EQ(log.Count(), 3u); // not even the buffer that the reset handed back

    // Started again, capture goes on with the same buffer.
    ASSERT_TRUE(input->Start());
    clock.Advance(2 * kBufferNs);
    EXPECT_EQ(log.Count(), 5u);
    ASSERT_TRUE(input->Stop());
    input->RemoveObserver(&log);
    input->Close();
    EXPECT_FALSE(input->IsOpen());
    EXPECT_FALSE(input->HasCaptureBuffer());
}

TEST_F(W32AudioInputTest, EightBitsAreCapturedButNotFiltered)
{
    Select("tone:100:16000");
    ASSERT_TRUE(input->Open(AudioFormat{44100, 8, 1}));
    input->AddObserver(&log);
    ASSERT_TRUE(input->Start());
    // One byte per sample makes the buffer 1024 samples long, 23219954.6 ns; the cast drops the
    // fraction and the 1 makes up for it.
    clock.Advance(std::int64_t(1e9 * 1024 / 44100) + 1);
    ASSERT_TRUE(input->Stop());
    input->RemoveObserver(&log);
    ASSERT_EQ(log.Count(), 1u);
    const auto& b = log.buffers[0];
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(b[0], 128); // sin(0), unsigned 8-bit midpoint
    // 16000 / 256 = 62.5 is the amplitude left when 16-bit values become 8-bit ones.
    for (std::size_t i = 0; i < b.size(); i += 97)
        EXPECT_NEAR(b[i], 128 + 62.5 * std::sin(2 * M_PI * 100 * double(i) / 44100), 1.5);
    EXPECT_EQ(input->GetAverage(), 0.0f);
}

TEST_F(W32AudioInputTest, FailuresAreReportedAsFalse)
{
    Select("none");
    EXPECT_FALSE(input->Open(AudioFormat{}));
    EXPECT_FALSE(input->Start());
    EXPECT_FALSE(input->Stop());
    // The tone source opens for a valid format, so these refusals come from the 24 bits and the
    // zero channels.
    Select("tone:440");
    EXPECT_FALSE(input->Open(AudioFormat{44100, 24, 1}));
    EXPECT_FALSE(input->Open(AudioFormat{44100, 16, 0}));
}

TEST(AudioInputEnumeratorTest, ListsTheDefaultInputOnlyWhenACaptureDeviceOpens)
{
    const struct {
        const char* selection;
        int inputs;
    } cases[] = {{"tone:440", 1}, {"none", 0}, {"alsa:pavo_no_such_pcm", 0}};
    for (const auto& c : cases) {
        Select(c.selection);
        AudioInputEnumerator::Install(new W32AudioInputEnumerator);
        EXPECT_EQ(AudioInputEnumerator::Get()->GetCount(), c.inputs) << c.selection;
        if (c.inputs) {
            EXPECT_NE(dynamic_cast<W32AudioInput*>(AudioInputEnumerator::Get()->GetFirst()), nullptr);
        }
        AudioInputEnumerator::Uninstall();
    }
    ClearCaptureSelection();
}

namespace {

} // namespace

TEST(AudioInputEnumeratorTest, AlsaLibsOwnComplaintsGoToTheDebugTrace)
{
    ScopedTrace trace;
    Select("alsa:pavo_no_such_pcm");
    AudioInputEnumerator::Install(new W32AudioInputEnumerator);
    EXPECT_EQ(AudioInputEnumerator::Get()->GetCount(), 0);
    AudioInputEnumerator::Uninstall();
    // rfind with position 0 can only match at the start, so the loop asks whether a line begins
    // with the prefix.
    bool sawAlsaLib = false;
    for (const auto& line : trace->DebugLines())
        sawAlsaLib = sawAlsaLib || line.rfind(L"ALSA ", 0) == 0;
    EXPECT_TRUE(sawAlsaLib);
    ClearCaptureSelection();
}

TEST(AudioInputEnumeratorTest, DeletingTheEnumeratorClosesAnOpenInput)
{
    StepClock clock;
    InstallPacingClock(&clock);
    Select("tone:440");
    AudioInputEnumerator::Install(new W32AudioInputEnumerator);
    // The enumerator owns this input, so the pointer is dead after Uninstall.
    AudioInput* input = AudioInputEnumerator::Get()->GetFirst();
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->Open(AudioFormat{44100, 16, 1}));
    ASSERT_TRUE(input->Start());
    clock.Advance(kBufferNs);
    AudioInputEnumerator::Uninstall(); // stops the capture thread and frees the device
    // The clock is withdrawn only after the capture thread has ended; getting here without a hang
    // or crash is the test.
    InstallPacingClock(nullptr);
    ClearCaptureSelection();
}

namespace {

// running is raised before stopped is read, and a test sets stopped before it reads running. So a
// call that overlaps the check shows up in running, and one that begins later counts as late.
struct StopWatcher : Observer {
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    void Update(Observable*, ObservableData*) override
    {
        running.fetch_add(1);
        if (stopped.load())
            late.fetch_add(1);
        calls.fetch_add(1);
        running.fetch_sub(1);
    }
};

} // namespace

TEST(W32AudioInputStopTest, NoCallbackRunsOrStartsAfterStopReturns)
{
    FreeRunningClock clock;
    InstallPacingClock(&clock);
    Select("tone:440");
    W32AudioInput input;
    StopWatcher watcher;
    ASSERT_TRUE(input.Open(AudioFormat{44100, 16, 1}));
    input.AddObserver(&watcher);
    for (int round = 0; round < 25; ++round) {
        watcher.stopped = false;
        const int before = watcher.calls.load();
        ASSERT_TRUE(input.Start());
        // Three new callbacks prove that the thread is delivering, so Stop meets a live stream.
        // The test does not advance this clock; it moves by itself.
        while (watcher.calls.load() < before + 3)
            std::this_thread::yield();
        ASSERT_TRUE(input.Stop());
        watcher.stopped = true;
        EXPECT_EQ(watcher.running.load(), 0);
    }
    EXPECT_EQ(watcher.late.load(), 0);
    input.RemoveObserver(&watcher);
    input.Close();
    InstallPacingClock(nullptr);
    ClearCaptureSelection();
}

TEST(W32AudioInputStopTest, AnObserverDetachedDuringCaptureIsNeverCalledAgain)
{
    FreeRunningClock clock;
    InstallPacingClock(&clock);
    Select("tone:440");
    W32AudioInput input;
    ASSERT_TRUE(input.Open(AudioFormat{44100, 16, 1}));
    ASSERT_TRUE(input.Start());
    for (int round = 0; round < 25; ++round) {
        // Lives on the stack for one round, so a callback after RemoveObserver would reach a
        // destroyed object. Capture runs on through the rounds, which means RemoveObserver itself
        // has to wait for a call in progress.
        StopWatcher watcher;
        input.AddObserver(&watcher);
        while (watcher.calls.load() < 2)
            std::this_thread::yield();
        input.RemoveObserver(&watcher);
        watcher.stopped = true;
        EXPECT_EQ(watcher.running.load(), 0);
        EXPECT_EQ(watcher.late.load(), 0);
    }
    ASSERT_TRUE(input.Stop());
    input.Close();
    InstallPacingClock(nullptr);
    ClearCaptureSelection();
}
