/*
 * Feeds the analyzer made-up sample buffers through a fake source and calls AnalyzeAt with chosen
 * times, so that results depend on no sound device. A delivered buffer is readable as a waveform
 * at once, while the spectrum, levels and pulse follow from an analysis. Byte smoothing advances
 * with each analysis, the pulse history with the time passed in; the tests use this to move one
 * without the other. The later tests cover channel lookup, the controller service's tick and
 * concurrent readers.
 */
#include "control/audio/AudioAnalyzer.h"
#include "control/audio/AudioControllerSource.h"
#include "control/ControllerService.h"

#include "tests/support/FakeAudioSource.h"
#include "tests/support/FakeSysTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Samples a sine at 44 100 Hz, starting at phase zero. The amplitude must not exceed 32767, or the
// rounded value no longer fits 16 bits. The default 512 samples hold almost exactly ten cycles of
// 861.3 Hz, so that tone falls on a single transform bin.
std::vector<std::int16_t> Sine(double hz, double amplitude, std::size_t samples = 512)
{
    std::vector<std::int16_t> s(samples);
    for (std::size_t i = 0; i < samples; ++i)
        s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / 44100)));
    return s;
}

struct NotifyCounter : Observer {
    int calls = 0;
    void Update(Observable*, ObservableData*) override { ++calls; }
};

// Attaches the fake source to the analyzer singleton before each test. TearDown runs before the
// fixture's members are destroyed, so the singletons are deleted while the source still exists,
// and the next test starts afresh.
class AudioAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        analyzer = AudioAnalyzer::GetInstance();
        ASSERT_TRUE(analyzer->SetAudioSource(&source));
    }
    void TearDown() override { SingletonRegistry::DeleteAll(); }

    // Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void.
    std::vector<std::uint8_t> Spectrum()
    {
        std::vector<std::uint8_t> bytes;
        int count = 0;
        EXPECT_TRUE(analyzer->GetSpectrum(bytes, count));
        EXPECT_EQ(std::size_t(count), bytes.size());
        return bytes;
    }

    FakeAudioSource source;
    AudioAnalyzer* analyzer = nullptr;
    // Stays at 0, so analyses that use it run no pulse steps between them.
    double now = 0.0;
};

} // namespace

TEST(AudioAnalyzerBandsTest, SixtyFourValuesMakeNineteenBands)
{
    // Half-open ranges, each starting where the one before ends, so that every value belongs to
    // exactly one band.
    const std::vector<std::pair<int, int>> expected = {
        {0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 5},   {5, 7},   {7, 9},   {9, 11},  {11, 14}, {14, 17},
        {17, 21}, {21, 25}, {25, 29}, {29, 34}, {34, 39}, {39, 45}, {45, 51}, {51, 58}, {58, 64}};
    EXPECT_EQ(AudioAnalyzer::MakeBands(64), expected);
    const std::vector<std::pair<int, int>> two = {{0, 1}, {1, 2}};
    // With fewer values there are fewer bands, and none is empty.
    EXPECT_EQ(AudioAnalyzer::MakeBands(2), two);
    const auto big = AudioAnalyzer::MakeBands(4096);
    EXPECT_EQ(big.back().second, 4096);
}

TEST_F(AudioAnalyzerTest, ASineLightsOnlyTheBytesOfItsBand)
{
    // 861.3 Hz is transform bin 10 of the 64 frames at 5 512.5 Hz: positions
    // 20 and 21, so bands 10 [17,21) and 11 [21,25), so spectrum bytes 34..40.
    source.Deliver(Sine(861.3, 8000));
    analyzer->AnalyzeAt(now);
    const auto bytes = Spectrum();
    ASSERT_EQ(bytes.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        // Spreads 19 bands over 64 bytes by integer division: bytes 34 to 37 give 10 (34 * 19 / 64
        // = 646 / 64) and 38 to 40 give 11, while 33 gives 9 and 41 gives 12.
        const int band = i * 19 / 64;
        if (band == 10 || band == 11)
            EXPECT_GT(bytes[std::size_t(i)], 60) << i;
        else
            EXPECT_EQ(bytes[std::size_t(i)], 0) << i;
    }
    // 34..40 lie inside mid [32,52) and high [42,64) only in part.
    EXPECT_EQ(analyzer->GetBass(), 0.0f);
    // All the lit bytes are at or above 32 and below 42, so they count for mid and none reaches
    // high.
    EXPECT_GT(analyzer->GetMid(), 0.0f);
    EXPECT_EQ(analyzer->GetHigh(), 0.0f);
    // Volume is the mean of the 64 bytes, each scaled to 0..1; the tolerance covers float
    // rounding.
    EXPECT_NEAR(analyzer->GetVolume(), [&] { float v = 0; for (auto b : bytes) v += b / 255.0f; return v / 64; }(), 1e-6);
    EXPECT_EQ(analyzer->GetChannel(L"mid")->GetValue(), analyzer->GetMid());
}

TEST_F(AudioAnalyzerTest, SilenceHalvesTheBytesEachTick)
{
    source.Deliver(Sine(861.3, 8000));
    analyzer->AnalyzeAt(now);
    // A second analysis of the same buffer brings the bytes nearer their full level before the
    // silence.
    analyzer->AnalyzeAt(now);
    auto before = Spectrum();
    source.Deliver(std::vector<std::int16_t>(512, 0));
    // Eight halvings bring even 255 to 0 (127, 63, 31, 15, 7, 3, 1, 0), so nine ticks are enough
    // for any byte. The time does not move, which shows that the decay goes by analyses.
    for (int tick = 0; tick < 9; ++tick) {
        analyzer->AnalyzeAt(now);
        const auto after = Spectrum();
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[i] / 2) << "tick " << tick << " byte " << i;
        before = after;
    }
    for (auto b : before)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(analyzer->GetVolume(), 0.0f);
}

// The spectrum bytes approach a new level by halves; analysing again at the
// same time runs no pulse step, so this settles the volume without a step.
void Settle(AudioAnalyzer* analyzer, double now)
{
    // Eight halvings shrink the largest possible gap, 255, below one; twelve leave a margin.
    for (int i = 0; i < 12; ++i)
        analyzer->AnalyzeAt(now);
}

TEST_F(AudioAnalyzerTest, BassPulseIsOneOnAnOnsetAndZeroOnASteadyLevel)
{
    Channel* pulse = analyzer->GetChannel(L"basspulse");
    source.Deliver(Sine(120, 12000));
    Settle(analyzer, 0.0);
    // 0.3 s is more than the 200 ms the history spans, so the whole of it now holds this level.
    analyzer->AnalyzeAt(0.3);
    EXPECT_EQ(pulse->GetValue(), 0.0f); // a steady level

    // Louder than anything in the last 200 ms.
    source.Deliver(Sine(120, 30000));
    // Some 12 steps of 2.5 ms put the louder level in a small part of the 80 places, so the
    // average is still well below it.
    analyzer->AnalyzeAt(0.33);
    EXPECT_EQ(pulse->GetValue(), 1.0f);
    EXPECT_EQ(analyzer->GetBassPulse(), 1.0f);

    // The level holds: once the history is all this level, no pulse.
    Settle(analyzer, 0.33);
    // 0.27 s is about 108 steps, enough to replace all 80 places.
    analyzer->AnalyzeAt(0.6);
    EXPECT_EQ(pulse->GetValue(), 0.0f);

    // Quieter than the average gives 0, never a negative value.
    source.Deliver(Sine(120, 3000));
    analyzer->AnalyzeAt(0.63);
    EXPECT_EQ(pulse->GetValue(), 0.0f);
}

TEST_F(AudioAnalyzerTest, PulseStepsRunEveryTwoAndAHalfMillisecondsOverTwoHundredMilliseconds)
{
    // Times half way between steps, so that each call runs a known number of them.
    const double step = AudioAnalyzer::kPulseStep;
    // The half step keeps floating-point rounding from tipping a call into one step more or fewer.
    const double t1 = 10.0 + step / 2;
    source.Deliver(Sine(120, 12000));
    Settle(analyzer, 0.0);
    analyzer->AnalyzeAt(t1); // some 4 000 steps fill the history with this level
    Channel* pulse = analyzer->GetChannel(L"basspulse");
    EXPECT_EQ(pulse->GetValue(), 0.0f);

    // A louder level stays at the maximum, above the average, until it fills
    // all 80 places: 79 steps give 1, the 80th gives 0.
    source.Deliver(Sine(120, 30000));
    Settle(analyzer, t1);
    // One place still holds the quieter level, which keeps the average just under the maximum.
    analyzer->AnalyzeAt(t1 + 79 * step);
    EXPECT_EQ(pulse->GetValue(), 1.0f);
    // Both times count from t1, so this call runs a single further step, the one that replaces the
    // last quieter place.
    analyzer->AnalyzeAt(t1 + 80 * step);
    EXPECT_EQ(pulse->GetValue(), 0.0f);
}

TEST_F(AudioAnalyzerTest, OnlySixteenBitPowerOfTwoBuffersAreKept)
{
    std::vector<std::uint8_t> bytes;
    int count = 0, bits = 0;
    EXPECT_FALSE(analyzer->GetWaveform(bytes, count, bits));
    EXPECT_FALSE(analyzer->GetSpectrum(bytes, count));

    source.Deliver(std::vector<std::uint8_t>(1000, 7)); // not a power of two
    EXPECT_FALSE(analyzer->GetWaveform(bytes, count, bits));

    FakeAudioSource eightBit(8);
    ASSERT_TRUE(analyzer->SetAudioSource(&eightBit));
    // 1024 is a power of two, so only the sample width can be the reason for refusing this buffer.
    eightBit.Deliver(std::vector<std::uint8_t>(1024, 200));
    analyzer->AnalyzeAt(now);
    EXPECT_FALSE(analyzer->GetWaveform(bytes, count, bits));
    EXPECT_FALSE(analyzer->GetSpectrum(bytes, count));
    EXPECT_EQ(analyzer->GetVolume(), 0.0f);
    EXPECT_EQ(analyzer->GetBass(), 0.0f);

    // Moves the analyzer off eightBit, a local that is destroyed before TearDown runs.
    ASSERT_TRUE(analyzer->SetAudioSource(&source));
    source.Deliver(Sine(440, 1000));
    ASSERT_TRUE(analyzer->GetWaveform(bytes, count, bits));
    // The count is in bytes: 512 samples of two bytes each.
    EXPECT_EQ(count, 1024);
    EXPECT_EQ(bits, 16);
    // A larger buffer resizes both arrays.
    source.Deliver(Sine(440, 1000, 2048));
    ASSERT_TRUE(analyzer->GetWaveform(bytes, count, bits));
    EXPECT_EQ(count, 4096);
    EXPECT_EQ(bytes.size(), 4096u);
    analyzer->AnalyzeAt(now);
    // One spectrum byte per eight samples: 2048 give 256, as 512 give 64.
    EXPECT_EQ(Spectrum().size(), 256u);

    // False here means that no source is attached, yet the call has its effect: the kept waveform
    // is gone and the old source has no observer left.
    EXPECT_FALSE(analyzer->SetAudioSource(nullptr));
    EXPECT_FALSE(analyzer->GetWaveform(bytes, count, bits));
    EXPECT_EQ(source.CountObservers(), 0);
}

TEST_F(AudioAnalyzerTest, ChannelsAreFoundByTheirExactNames)
{
    for (const wchar_t* name : {L"volume", L"bass", L"mid", L"high", L"basspulse"}) {
        ASSERT_NE(analyzer->GetChannel(name), nullptr) << name;
        // All five channels carry the same name of their own, so the lookup cannot be going by
        // GetName.
        EXPECT_EQ(analyzer->GetChannel(name)->GetName(), L"unnamed");
    }
    EXPECT_EQ(analyzer->GetChannel(L"Bass"), nullptr);
    EXPECT_EQ(analyzer->GetChannel(L""), nullptr);

    AudioControllerSource audio(analyzer);
    ControllerService* service = ControllerService::Get();
    // The middle part of the path picks the source by its index or by its class name; the last
    // part is matched with its case.
    EXPECT_EQ(service->FindChannel(L"audio:0:bass"), analyzer->GetChannel(L"bass"));
    EXPECT_EQ(service->FindChannel(L"audio:AudioControllerSource:high"), analyzer->GetChannel(L"high"));
    EXPECT_EQ(service->FindChannel(L"audio:0:Bass"), nullptr);
    EXPECT_EQ(service->FindChannel(L"audio:1:bass"), nullptr);
}

TEST_F(AudioAnalyzerTest, TheControllerServiceTickAnalysesAtTheProgramTime)
{
    ScopedFakeSysTime clock(5000);
    AudioControllerSource audio(analyzer);
    NotifyCounter counter;
    Channel* bass = analyzer->GetChannel(L"bass");
    // The counter is a local while the channel belongs to the analyzer, so it has to be removed
    // again before the test returns.
    bass->AddObserver(&counter);
    source.Deliver(Sine(120, 20000));
    ControllerService::Get()->Update(0.0);
    EXPECT_GT(bass->GetValue(), 0.0f);
    EXPECT_EQ(counter.calls, 1);
    ControllerService::Get()->Update(0.0);
    EXPECT_EQ(counter.calls, 2); // the smoothed bytes still rise
    bass->RemoveObserver(&counter);
}

TEST_F(AudioAnalyzerTest, ReadersOnOtherThreadsNeverSeeAnArrayResizedUnderThem)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 400; ++i)
            source.Deliver(Sine(440, 8000, i % 2 ? 512 : 2048));
        done = true;
    });
    std::thread render([&] {
        std::vector<std::uint8_t> bytes;
        int count = 0, bits = 0;
        while (!done) {
            if (analyzer->GetWaveform(bytes, count, bits)) {
                // A count that differs from the array's size would mean the two came from
                // different buffers.
                ASSERT_EQ(bytes.size(), std::size_t(count));
            }
            if (analyzer->GetSpectrum(bytes, count)) {
                ASSERT_EQ(bytes.size(), std::size_t(count));
            }
        }
    });
    // Analyses on this thread while the other two deliver and read. The delivering thread alone
    // sets done, so this loop ends even if an assertion has made the reader return early.
    while (!done)
        analyzer->AnalyzeAt(now);
    audio.join();
    render.join();
}
