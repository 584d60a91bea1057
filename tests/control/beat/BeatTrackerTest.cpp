#include "control/beat/BeatTracker.h"

#include "tests/support/ClickTracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kSamples = 512;
constexpr double kRate = 44100.0;
constexpr double kGap = kSamples * 1000.0 / kRate; // 11.61 ms
constexpr double kStep = 1000.0 / 86.1328125;      // one envelope value, ms

struct Beat {
    double timeMs;
    int32_t result;
};

// Feeds a whole track in 512-sample buffers (each given as both inputs, as
// the mono input is), buffer b at time(b); returns the accepted beats.
std::vector<Beat> Track(BeatTracker& tracker, const std::vector<int16_t>& audio,
                      const std::function<double(long)>& time)
{
    std::vector<Beat> beats;
    for (long b = 0; (b + 1) * kSamples <= static_cast<long>(audio.size()); ++b) {
        const int16_t* buffer = audio.data() + b * kSamples;
        const int32_t result = tracker.Process(buffer, buffer, time(b));
        if (result != 0)
            beats.push_back({time(b), result});
    }
    return beats;
}

double OnGrid(long b)
{
    return 1000.0 + b * kGap;
}

struct TrackerTest : ::testing::Test {
    void SetUp() override { BeatTracker::MarkRunStart(); }
};

} // namespace

TEST_F(TrackerTest, SetupNumbers)
{
    const struct {
        double rate;
        int samples;
        int decimation;
        double bandRate, envelopeDecimation, envelopeRate;
        double expectedGap;
    } cases[] = {
        {44100, 512, 16, 2756.25, 32, 86.1328125, 11.609977324263038},
        {48000, 512, 17, 2823.529411764706, 33, 85.56149732620321, 10.666666666666666},
        {22050, 256, 8, 2756.25, 32, 86.1328125, 11.609977324263038},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        BeatTracker tracker;
        ASSERT_TRUE(tracker.Setup(c.rate, c.samples));
        EXPECT_EQ(tracker.GetDecimation(), c.decimation);
        EXPECT_NEAR(tracker.GetExpectedGap(), c.expectedGap, 1e-12);
        EXPECT_EQ(tracker.GetPeriod(), 500.0);
        EXPECT_EQ(tracker.GetLastBeatTime(), 0.0);
        EXPECT_EQ(tracker.GetBaseFrequency(), 300.0);
        ASSERT_EQ(tracker.GetBandCount(), 1);

        // The combs run from 182 down to 40 beats per minute, 0.2 apart down
        // to 90 and 0.4 apart below, each delay the period of its tempo in
        // envelope steps. The one band's output is the bank's sum, so the
        // decision reads the band's rings and has none of its own.
        const AudioChannel* band = tracker.GetBand(0);
        const Decision* decision = tracker.GetDecision();
        for (const AudioChannel* channel : {band, static_cast<const AudioChannel*>(decision)}) {
            EXPECT_NEAR(channel->GetBandRate(), c.bandRate, 1e-9);
            EXPECT_EQ(channel->GetEnvelopeDecimation(), c.envelopeDecimation);
            EXPECT_NEAR(channel->GetEnvelopeRate(), c.envelopeRate, 1e-9);
            EXPECT_DOUBLE_EQ(channel->GetShortestPeriod(), c.envelopeRate * 60.0 / 182.0);
            EXPECT_DOUBLE_EQ(channel->GetLongestPeriod(), c.envelopeRate * 60.0 / 40.0);
        }
        ASSERT_EQ(band->GetResonatorCount(), 586);
        EXPECT_EQ(decision->GetResonatorCount(), 0);
        ASSERT_EQ(decision->GetRingCount(), 586);
        for (int i = 0; i < band->GetResonatorCount(); ++i) {
            const double tempo = i <= 460 ? 182.0 - 0.2 * i : 90.0 - 0.4 * (i - 460);
            EXPECT_NEAR(AudioChannel::ResonatorTempo(i), tempo, 1e-9) << i;
            EXPECT_NEAR(band->GetResonator(i)->GetDelay(), c.envelopeRate * 60.0 / tempo, 1e-9) << i;
            EXPECT_EQ(AudioChannel::NearestResonator(tempo), i);
            EXPECT_EQ(decision->GetRing(i), band->GetResonator(i));
        }
        EXPECT_NEAR(AudioChannel::ResonatorTempo(decision->GetCurrentIndex()), 120.0, 1e-9);
        EXPECT_EQ(decision->GetConfidence(), 20);
        EXPECT_EQ(decision->GetPreviousPhase(), 1000);
        EXPECT_EQ(decision->GetBandFilter(), nullptr);

        // The band is a 300 Hz low-pass and the envelope a 10 Hz low-pass,
        // both at the band rate.
        Filter low300, low10;
        low300.DesignLowPass(c.bandRate, 300.0);
        low10.DesignLowPass(c.bandRate, 10.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(band->GetBandFilter()->GetB(k), low300.GetB(k));
            EXPECT_DOUBLE_EQ(band->GetEnvelopeFilter()->GetB(k), low10.GetB(k));
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(band->GetBandFilter()->GetA(k), low300.GetA(k));
            EXPECT_DOUBLE_EQ(band->GetEnvelopeFilter()->GetA(k), low10.GetA(k));
        }
    }
}

TEST_F(TrackerTest, ADecisionSetUpOnItsOwnDecidesOnItsOwnRings)
{
    // Over several bands a decision keeps rings of its own for their sum.
    Decision decision;
    decision.SetupDecision(2756.25);
    ASSERT_EQ(decision.GetResonatorCount(), 586);
    ASSERT_EQ(decision.GetRingCount(), 586);
    for (int i = 0; i < decision.GetRingCount(); i += 17)
        EXPECT_EQ(decision.GetRing(i), decision.GetResonator(i));
    EXPECT_EQ(decision.GetBandFilter(), nullptr);
    EXPECT_NEAR(AudioChannel::ResonatorTempo(decision.GetCurrentIndex()), 120.0, 1e-9);
    EXPECT_EQ(decision.GetConfidence(), 20);
    double period = -1.0;
    EXPECT_FALSE(decision.Decide(period)); // all rings silent: no decision
    EXPECT_EQ(period, 0.0);
}

TEST_F(TrackerTest, RefusedSetupAndReset)
{
    BeatTracker tracker;
    EXPECT_FALSE(tracker.Setup(1000.0, 512)); // too slow to decimate
    EXPECT_FALSE(tracker.Setup(44100.0, 0));
    EXPECT_EQ(tracker.GetDecision(), nullptr);
    const std::vector<int16_t> loud(kSamples, 20000);
    EXPECT_EQ(tracker.Process(loud.data(), loud.data(), 1000.0), 0);

    ASSERT_TRUE(tracker.Setup(48000.0, 512));
    EXPECT_FALSE(tracker.Setup(48000.0, -1));
    EXPECT_EQ(tracker.GetDecision(), nullptr);
    ASSERT_TRUE(tracker.Setup(48000.0, 512));
    tracker.Reset();
    EXPECT_EQ(tracker.GetBandCount(), 0);
    EXPECT_EQ(tracker.GetDecision(), nullptr);
    EXPECT_EQ(tracker.GetSampleRate(), 44100.0);
    EXPECT_EQ(tracker.GetDecimation(), 4);
    EXPECT_EQ(tracker.GetSamplesPerBuffer(), 0);
    EXPECT_EQ(tracker.Process(loud.data(), loud.data(), 1000.0), 0);
}

TEST_F(TrackerTest, OneEnvelopeValuePerBufferAt44100)
{
    AudioChannel band;
    band.SetupLowBand(2756.25, 300.0);
    const std::vector<double> samples(64, 1000.0);
    EXPECT_EQ(band.Process(samples.data(), 31), 0);
    EXPECT_EQ(band.Process(samples.data(), 1), 1);
    EXPECT_EQ(band.Process(samples.data(), 64), 2);
    // 512 samples decimated by 16 are one block of 32.
    BeatTracker tracker;
    ASSERT_TRUE(tracker.Setup(kRate, kSamples));
    const Resonnator* r = tracker.GetDecision()->GetRing(0);
    const std::vector<int16_t> audio(kSamples, 100);
    for (int b = 0; b < 3; ++b) {
        const int before = r->GetOutputPosition();
        tracker.Process(audio.data(), audio.data(), OnGrid(b));
        EXPECT_EQ(r->GetOutputPosition(), (before + r->GetLength() - 1) % r->GetLength());
    }
}

TEST_F(TrackerTest, ResultEncoding)
{
    EXPECT_EQ(BeatTracker::MakeResult(500.0), 500 * 65536 + 1);
    EXPECT_EQ(BeatTracker::ResultPeriod(BeatTracker::MakeResult(1497.7)), 1498);
    EXPECT_EQ(BeatTracker::ResultPeriod(BeatTracker::MakeResult(371.5)), 372);
    EXPECT_TRUE(BeatTracker::IsBeatResult(BeatTracker::MakeResult(371.5)));
    EXPECT_FALSE(BeatTracker::IsBeatResult(0));
    EXPECT_FALSE(BeatTracker::IsBeatResult(500 * 65536));

    // The carried period folds into [90, 180) beats per minute.
    const struct {
        double period;
        float tempo;
    } folds[] = {{500.0, 120.0f},     {1497.7, 160.21362f}, {371.5, 161.29032f}, {1333.0, 90.022506f},
                 {666.0, 90.09009f},  {250.0, 120.0f},      {333.0, 90.09009f},  {334.0, 179.64072f},
                 {1336.0, 179.64072f}, {330.0, 90.909091f}};
    for (const auto& f : folds)
        EXPECT_FLOAT_EQ(BeatTracker::ResultTempo(BeatTracker::MakeResult(f.period)), f.tempo) << f.period;
    // A fold within 0.3 under 180 is the octave of a tempo within 0.15 under
    // 90: a steady 90 (666.7 ms) travels as 667 ms, a lock on two of its
    // beats as 1 334 or 1 335 ms; all of them are 90, not 179.9.
    for (double period : {667.0, 1334.0, 1335.0, 1335.4})
        EXPECT_EQ(BeatTracker::ResultTempo(BeatTracker::MakeResult(period)), 90.0f) << period;
    EXPECT_EQ(BeatTracker::ResultTempo(1), 0.0f);
}

TEST_F(TrackerTest, SilenceGivesNoDecisionAndNoBeats)
{
    BeatTracker tracker;
    ASSERT_TRUE(tracker.Setup(kRate, kSamples));
    const std::vector<int16_t> silence(static_cast<size_t>(kRate * 10), 0);
    EXPECT_TRUE(Track(tracker, silence, OnGrid).empty());
    EXPECT_EQ(tracker.GetPeriod(), 0.0);
    EXPECT_EQ(tracker.GetDecision()->GetPreviousPhase(), 1000);
    EXPECT_EQ(tracker.GetDecision()->GetConfidence(), 20);
}

TEST_F(TrackerTest, FirstDecisionIsABeatAcceptedAfterHalfThePeriod)
{
    // Any onset gives a candidate at once; the phase falls from 1000, so the
    // first decision flags a beat, with the period of the resonator it starts
    // on, that of 120 beats per minute.
    const ClickTrack track = MakeClickTrack(120, 0.1);
    const struct {
        double time;
        bool accepted;
    } cases[] = {{1000.0, true}, {251.0, true}, {249.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        BeatTracker tracker;
        ASSERT_TRUE(tracker.Setup(kRate, kSamples));
        const int32_t result = tracker.Process(track.samples.data(), track.samples.data(), c.time);
        const double period = 500.0;
        EXPECT_NEAR(tracker.GetPeriod(), period, 1e-9);
        if (c.accepted) {
            EXPECT_EQ(result, BeatTracker::MakeResult(period));
            EXPECT_EQ(tracker.GetLastBeatTime(), c.time);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(tracker.GetLastBeatTime(), 0.0);
        }
    }
}

TEST_F(TrackerTest, BeatsCloserThanHalfThePeriodAreDroppedButThePeriodFollows)
{
    // Clicks at uneven times (150 to 700 ms apart) keep the decision
    // changing its mind, so that it flags beats at all sorts of intervals;
    // with the clock running at 0.84 of real time (gaps still within 2 ms of
    // the expected one, so nothing resynchronises) the tracker must refuse
    // those that come less than half the stored period after the last
    // accepted one.
    const ClickTrack click = MakeClickTrack(120, 0.1);
    std::vector<int16_t> samples(static_cast<size_t>(kRate * 20), 0);
    std::uint32_t seed = 99;
    for (size_t at = 0; at + click.samples.size() < samples.size();) {
        std::copy(click.samples.begin(), click.samples.end(), samples.begin() + at);
        seed = seed * 1664525u + 1013904223u;
        at += static_cast<size_t>(kRate * (0.15 + 0.55 * (seed >> 8) / 16777216.0));
    }
    const ClickTrack track{samples, {}};
    BeatTracker tracker;
    ASSERT_TRUE(tracker.Setup(kRate, kSamples));
    const Decision* decision = tracker.GetDecision();
    int flagged = 0, dropped = 0;
    for (long b = 0; (b + 1) * kSamples <= static_cast<long>(track.samples.size()); ++b) {
        const double t = 1000.0 + b * 9.7;
        const double periodBefore = tracker.GetPeriod();
        const double lastBeatBefore = tracker.GetLastBeatTime();
        const int16_t* buffer = track.samples.data() + b * kSamples;
        const int32_t result = tracker.Process(buffer, buffer, t);

        ASSERT_NE(tracker.GetPeriod(), 0.0);
        const bool flag = decision->GetLastBeat();
        const bool accept = flag && t > periodBefore / 2.0 + lastBeatBefore;
        flagged += flag;
        dropped += flag && !accept;
        const double period =
            decision->GetRing(decision->GetCurrentIndex())->GetDelay() * kStep / decision->GetBeatsPerCycle();
        EXPECT_NEAR(tracker.GetPeriod(), period, 1e-9) << b;
        EXPECT_EQ(result, accept ? BeatTracker::MakeResult(period) : 0) << b;
        EXPECT_EQ(tracker.GetLastBeatTime(), accept ? t : lastBeatBefore) << b;
    }
    EXPECT_GT(flagged, 20);
    EXPECT_GT(dropped, 5) << flagged << " flagged";
}

TEST_F(TrackerTest, LateAndEarlyBuffersShiftEveryRing)
{
    // Buffer times in whole ms, so the truncated last time is exact. The
    // first buffer at 1000, the second on time at 1012, then the third after
    // the given gap; steps = floor(86.13 x (gap - 11.61) / 1000 + 0.5).
    const struct {
        double gap;
        int skipped;
    } cases[] = {{12.0, 0}, {13.6, 0}, {9.7, 0}, {20.0, 1}, {40.0, 2}, {0.0, -1}, {-20.0, -3}};
    const std::vector<int16_t> audio(kSamples, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        BeatTracker::MarkRunStart();
        BeatTracker tracker;
        ASSERT_TRUE(tracker.Setup(kRate, kSamples));
        tracker.Process(audio.data(), audio.data(), 1000.0);
        tracker.Process(audio.data(), audio.data(), 1012.0);
        std::vector<const Resonnator*> rings;
        std::vector<int> before;
        for (int i = 0; i < tracker.GetDecision()->GetRingCount(); i += 7) {
            rings.push_back(tracker.GetDecision()->GetRing(i));
            before.push_back(rings.back()->GetOutputPosition());
        }
        tracker.Process(audio.data(), audio.data(), 1012.0 + c.gap);
        EXPECT_NEAR(tracker.GetGap(), c.gap, 1e-9);
        for (size_t i = 0; i < rings.size(); ++i) {
            const int delay = rings[i]->GetLength();
            const int moved = c.skipped + 1; // the skip, then this buffer's own step
            EXPECT_EQ(rings[i]->GetOutputPosition(), ((before[i] - moved) % delay + delay) % delay) << delay;
        }
    }
}

TEST_F(TrackerTest, OnlyTheFirstBufferOfTheRunIsNeverResynchronised)
{
    const std::vector<int16_t> audio(kSamples, 0);
    BeatTracker first, second;
    ASSERT_TRUE(first.Setup(kRate, kSamples));
    ASSERT_TRUE(second.Setup(kRate, kSamples));
    const Resonnator* a = first.GetDecision()->GetRing(0);
    const Resonnator* b = second.GetDecision()->GetRing(0);
    const int delay = a->GetLength();

    // Both start 5 s after their set-up (last time 0); only the first buffer
    // of the whole run counts as continuous.
    first.Process(audio.data(), audio.data(), 5000.0);
    EXPECT_EQ(first.GetGap(), first.GetExpectedGap());
    EXPECT_EQ(a->GetOutputPosition(), delay - 1);

    second.Process(audio.data(), audio.data(), 5000.0);
    EXPECT_EQ(second.GetGap(), 5000.0);
    const long long skipped = static_cast<long long>(std::floor(86.1328125 * (5000.0 - kGap) / 1000.0 + 0.5));
    EXPECT_EQ(skipped, 430);
    EXPECT_EQ(b->GetOutputPosition(), ((-(skipped + 1)) % delay + delay) % delay);
}

TEST_F(TrackerTest, ClickTracksSettleOnTheirTempo)
{
    for (double bpm : {100.0, 120.0, 140.0}) {
        SCOPED_TRACE(bpm);
        const ClickTrack track = MakeClickTrack(bpm, 30);
        BeatTracker tracker;
        ASSERT_TRUE(tracker.Setup(kRate, kSamples));
        const std::vector<Beat> beats = Track(tracker, track.samples, OnGrid);

        // After the lock (the second half): every beat carries the tempo,
        // falls on a click (the envelope lags the click by a few tens of ms;
        // a buffer's time is when it starts, its audio ends one gap later),
        // and beats come once per period: never closer than half of it and
        // never more than one envelope value later than a whole period.
        int checked = 0;
        for (size_t i = 1; i < beats.size(); ++i) {
            if (beats[i].timeMs < 16000.0)
                continue;
            ++checked;
            const int period = BeatTracker::ResultPeriod(beats[i].result);
            EXPECT_NEAR(BeatTracker::ResultTempo(beats[i].result), bpm, 1.5) << beats[i].timeMs;
            const double audioTime = beats[i].timeMs - 1000.0 + kGap;
            const double sinceClick = std::fmod(audioTime, 60000.0 / bpm);
            EXPECT_LT(sinceClick, 60.0) << beats[i].timeMs;
            const double interval = beats[i].timeMs - beats[i - 1].timeMs;
            EXPECT_GT(interval, period / 2.0) << beats[i].timeMs;
            EXPECT_LT(interval, period + kStep + 0.5) << beats[i].timeMs;
        }
        EXPECT_GE(checked, static_cast<int>(15.0 * bpm / 60.0 / 2.0));
    }
}
