// The tracker on drum tracks as the audio input would feed it (512-sample
// buffers at 44.1 kHz, one after the other): the tempo every accepted beat
// reports, as the detection folds it, and whether the kicks get their beats.
#include "control/beat/BeatTracker.h"

#include "tests/support/ClickTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSamples = 512;
constexpr double kRate = 44100.0;
constexpr double kGap = kSamples * 1000.0 / kRate;
// A beat counts for a kick this close to it, in ms.
constexpr double kBeatWindow = 70.0;
constexpr double kTempoTolerance = 1.5;

struct Heard {
    double timeMs; // the end of the buffer that gave the beat, from the track's start
    float tempo;
};

std::vector<Heard> Listen(const std::vector<std::int16_t>& audio)
{
    BeatTracker::MarkRunStart();
    BeatTracker tracker;
    EXPECT_TRUE(tracker.Setup(kRate, kSamples));
    std::vector<Heard> heard;
    for (long b = 0; (b + 1) * kSamples <= static_cast<long>(audio.size()); ++b) {
        const std::int16_t* buffer = audio.data() + b * kSamples;
        const std::int32_t result = tracker.Process(buffer, buffer, 1000.0 + b * kGap);
        if (result != 0)
            heard.push_back({b * kGap + kGap, BeatTracker::ResultTempo(result)});
    }
    return heard;
}

// What went wrong between fromMs and toMs, or "" when every beat there
// reported bpm, at least 90 % of the kicks had a beat within the window and
// no more than one beat came per kick (give or take one).
std::string Check(const ClickTrack& track, const std::vector<Heard>& heard, double bpm, double fromMs, double toMs)
{
    std::ostringstream wrong;
    int beats = 0;
    for (const Heard& h : heard) {
        if (h.timeMs < fromMs || h.timeMs >= toMs)
            continue;
        ++beats;
        if (std::fabs(h.tempo - bpm) > kTempoTolerance && wrong.tellp() < 200)
            wrong << "tempo " << h.tempo << " at " << h.timeMs / 1000.0 << " s; ";
    }
    int kicks = 0, found = 0;
    for (double kick : track.clickTimesMs) {
        if (kick < fromMs || kick >= toMs - kBeatWindow)
            continue;
        ++kicks;
        for (const Heard& h : heard)
            if (std::fabs(h.timeMs - kick) <= kBeatWindow) {
                ++found;
                break;
            }
    }
    if (kicks == 0 || found < 0.9 * kicks)
        wrong << found << " of " << kicks << " kicks had a beat; ";
    if (beats > kicks + 1)
        wrong << beats << " beats for " << kicks << " kicks; ";
    return wrong.str();
}

} // namespace

// Every tempo from 90 to 179, a kick on every beat and a hi-hat on the
// off-beat, 30 s; two tempi between the combs' 0.2 steps as well. Each test
// takes one decade of the sweep, the longest analysis here, so that the
// decades run side by side.
class BeatTrackerTempoDecade : public testing::TestWithParam<int> {};

TEST_P(BeatTrackerTempoDecade, EveryTempoFromTenSecondsOn)
{
    const int from = GetParam();
    std::vector<double> tempi;
    for (int bpm = from; bpm < from + 10; ++bpm)
        tempi.push_back(bpm);
    for (double between : {123.7, 166.9})
        if (between >= from && between < from + 10)
            tempi.push_back(between);
    for (double bpm : tempi) {
        DrumRecipe recipe;
        recipe.bpm = bpm;
        const ClickTrack track = MakeDrumTrack(recipe);
        EXPECT_EQ(Check(track, Listen(track.samples), bpm, 10000.0, 30000.0), "") << bpm << " beats per minute";
    }
}

INSTANTIATE_TEST_SUITE_P(From90To179, BeatTrackerTempoDecade, testing::Range(90, 180, 10));

TEST(BeatTrackerTempo, SwingNoiseAndKicksAlone)
{
    const auto swung = [] {
        DrumRecipe r;
        r.bpm = 128.0;
        r.hatAt = 2.0 / 3.0;
        r.noiseDbUnder = 20.0;
        return r;
    }();
    std::vector<std::pair<std::string, DrumRecipe>> cases{{"swung 128 under pink noise", swung}};
    for (double bpm : {90.0, 128.0, 160.0, 170.0, 179.0}) {
        DrumRecipe r;
        r.bpm = bpm;
        r.hatAt = 0.0;
        cases.emplace_back("kicks alone at " + std::to_string(bpm), r);
    }
    for (const auto& [what, recipe] : cases) {
        const ClickTrack track = MakeDrumTrack(recipe);
        EXPECT_EQ(Check(track, Listen(track.samples), recipe.bpm, 10000.0, 30000.0), "") << what;
    }
}

TEST(BeatTrackerTempo, AChangeOfTempoIsFollowedWithinFourSeconds)
{
    const struct {
        double before, after;
    } cases[] = {{120.0, 140.0}, {140.0, 120.0}, {95.0, 170.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
        DrumRecipe recipe;
        recipe.bpm = c.before;
        recipe.bpmAfter = c.after;
        recipe.changeAt = 30.0;
        recipe.seconds = 40.0;
        const ClickTrack track = MakeDrumTrack(recipe);
        const std::vector<Heard> heard = Listen(track.samples);
        EXPECT_EQ(Check(track, heard, c.before, 10000.0, 30000.0), "");
        EXPECT_EQ(Check(track, heard, c.after, 34000.0, 40000.0), "");
    }
}

TEST(BeatTrackerTempo, SilenceAfterMusicKeepsTheTempo)
{
    // 20 s of drums, then 20 s of nothing: the rings fade, and the beats they
    // still give carry the tempo that was played.
    DrumRecipe recipe;
    recipe.bpm = 128.0;
    recipe.seconds = 40.0;
    recipe.stopAt = 20.0;
    const ClickTrack track = MakeDrumTrack(recipe);
    const std::vector<Heard> heard = Listen(track.samples);
    EXPECT_EQ(Check(track, heard, 128.0, 10000.0, 20000.0), "");
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(heard.back().timeMs, 20000.0);
    for (const Heard& h : heard) {
        if (h.timeMs >= 10000.0) {
            EXPECT_NEAR(h.tempo, 128.0, kTempoTolerance) << h.timeMs;
        }
    }
}

TEST(BeatTrackerTempo, BandTracksGetEveryBeatOfTheirTempoAndNoneBetween)
{
    // Kick on 1 and 3, a snare with little body below 300 Hz on 2 and 4: the
    // combs of two beats ring louder than those of the beat, yet the tempo
    // folds to the beat, and so must the beats. A beat is on the beat when it
    // comes at most kBeatWindow after one (the envelope lags the onsets).
    for (double bpm : {95.0, 124.0, 150.0, 174.0}) {
        SCOPED_TRACE(std::to_string(bpm) + " beats per minute");
        BandRecipe recipe;
        recipe.bpm = bpm;
        const ClickTrack track = MakeBandTrack(recipe);
        const std::vector<Heard> heard = Listen(track.samples);
        EXPECT_EQ(Check(track, heard, bpm, 10000.0, 30000.0), "");
        int beats = 0, between = 0;
        std::vector<int> perBeat(track.clickTimesMs.size(), 0);
        for (const Heard& h : heard) {
            if (h.timeMs < 10000.0 || h.timeMs >= 30000.0)
                continue;
            ++beats;
            const auto after = std::upper_bound(track.clickTimesMs.begin(), track.clickTimesMs.end(), h.timeMs);
            const auto beat = after == track.clickTimesMs.begin() ? after : after - 1;
            if (h.timeMs - *beat > kBeatWindow)
                ++between;
            else
                ++perBeat[static_cast<size_t>(beat - track.clickTimesMs.begin())];
        }
        EXPECT_EQ(between, 0) << beats << " beats";
        EXPECT_EQ(std::count_if(perBeat.begin(), perBeat.end(), [](int n) { return n > 1; }), 0);
        // One beat per beat period over the 20 s, give or take one at the ends.
        EXPECT_NEAR(beats, 20.0 * bpm / 60.0, 1.0);
    }
}
