// The sliders' arithmetic without windows: the tracks laid out from the
// skin's picture sizes, the values that mouse positions and drag steps give,
// where thumbs and knob frames go for values out of range, and the speed
// bar's normal-speed detent.
#include "ui/controls/SliderGeometry.h"

#include "control/ControlVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// NaN compares false with every number, so a clamp built from plain comparisons can let it
// through. The cases below therefore pin its result separately from the other values out of range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The skin's crossfader: centre 8, track pieces 1, ends 6, thumb 16 wide.
MixerTrack SkinMixer(int width) { return LayOutMixerTrack(width, 8, 1, 1, 6, 6); }

TEST(MixerTrackTest, PiecesRunFromTheCentreToBothEnds)
{
    // The centre piece starts at (200 - 8) / 2 = 96. The 89 one-pixel pieces on its left fill
    // columns 95 down to 7, and the 6-wide end takes 1 to 6. On the right the pieces start at 96 +
    // 8 = 104, so the end comes at 104 + 89 = 193.
    const MixerTrack track = SkinMixer(200);
    EXPECT_EQ(track.centreX, 96);
    EXPECT_EQ(track.halfLength, 89);
    ASSERT_EQ(track.leftPieceXs.size(), 89u);
    EXPECT_EQ(track.leftPieceXs.front(), 95);
    EXPECT_EQ(track.leftPieceXs.back(), 7);
    EXPECT_EQ(track.leftEndX, 1);
    ASSERT_FALSE(track.rightPieceXs.empty());
    EXPECT_EQ(track.rightPieceXs.front(), 104);
    EXPECT_EQ(track.rightEndX, 193) << "the right end's last column is the control's";
}

TEST(MixerTrackTest, MissingPiecesGiveATrackWithoutTravel)
{
    // Pieces of no width must not loop for ever.
    for (const MixerTrack& track : {LayOutMixerTrack(200, 0, 0, 0, 0, 0), LayOutMixerTrack(200, 8, 0, 0, 6, 6)}) {
        EXPECT_EQ(track.halfLength, 0);
        EXPECT_TRUE(track.leftPieceXs.empty());
        EXPECT_TRUE(track.rightPieceXs.empty());
    }
    // Without travel the value has no effect: half of 200 less half the thumb's 16 gives 92, for
    // 0.8 as for any other value.
    EXPECT_EQ(MixerThumbX(0.8f, 200, 0, 16), 92) << "the thumb sits centred";
}

TEST(MixerTrackTest, AClickPutsTheThumbsCentreUnderTheMouse)
{
    // The thumb's centre travels from 100 - 89 = 11 to 100 + 89 = 189, so a value is (x - 11) /
    // 178. Positions beyond either end count as that end.
    const struct {
        int x;
        float value;
    } cases[] = {{100, 0.5f}, {11, 0.0f}, {0, 0.0f}, {-40, 0.0f}, {189, 1.0f}, {199, 1.0f}};
    for (const auto& c : cases) {
        const std::optional<float> value = MixerValueAt(c.x, 200, 89);
        ASSERT_TRUE(value) << c.x;
        EXPECT_FLOAT_EQ(*value, c.value) << c.x;
        // The way back must meet the click: MixerThumbX gives the thumb's left edge, so half its
        // width is added to get the centre.
        EXPECT_EQ(MixerThumbX(*value, 200, 89, 16) + 8, std::clamp(c.x, 11, 189)) << c.x;
    }
    EXPECT_FALSE(MixerValueAt(100, 200, 0)) << "no travel, no value (no division by zero)";
}

TEST(MixerTrackTest, ValuesOutOfRangeKeepTheThumbOnTheTrack)
{
    // The left edge lies between 11 - 8 = 3 and 189 - 8 = 181. NaN goes to the left end, like a
    // value below 0.
    EXPECT_EQ(MixerThumbX(0.0f, 200, 89, 16), 3);
    EXPECT_EQ(MixerThumbX(1.0f, 200, 89, 16), 181);
    EXPECT_EQ(MixerThumbX(1.5f, 200, 89, 16), 181);
    EXPECT_EQ(MixerThumbX(-2.0f, 200, 89, 16), 3);
    EXPECT_EQ(MixerThumbX(kNaN, 200, 89, 16), 3);
}

TEST(ScrollPositionTest, IsTheTruncatedPercentage)
{
    EXPECT_EQ(ScrollPosition(0.5f), 50);
    // Rounding would give 100 here; a position of 100 is kept for the full value.
    EXPECT_EQ(ScrollPosition(0.999f), 99);
    EXPECT_EQ(ScrollPosition(1.0f), 100);
    EXPECT_EQ(ScrollPosition(0.0f), 0);
}

TEST(KnobTest, DraggingTurnsHalfAUnitPerPixelWithinTheRange)
{
    // Screen y grows downwards, so a drag up has lastY above y: from 20 to 0 adds 20 * 0.5 = 10.
    // The result is held within 0 to 100, so 99 + 5 ends at 100 and 50 - 150 at 0.
    const struct {
        float from;
        int lastY, y;
        float to;
    } cases[] = {{0, 20, 0, 10}, {0, 0, 20, 0}, {0, 10, 7, 1.5f}, {99, 10, 0, 100}, {50, 0, 300, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(KnobDragged(c.from, c.lastY, c.y), c.to) << c.from << " " << c.lastY << "->" << c.y;
    EXPECT_EQ(KnobValueOf(10.0f), 0.1f);
}

TEST(KnobTest, AValueTurnsTheKnobToItsTruncatedPositionAndFrame)
{
    // The value is limited and cut to a whole percentage first, and the frame follows from that:
    // 0.337 gives 33, and at five units a frame 33 / 5 = 6.6 shows frame 6.
    const struct {
        float value;
        float position;
        int frame;
    } cases[] = {{0.337f, 33, 6}, {0.0f, 0, 0}, {0.5f, 50, 10}, {1.0f, 100, 20}, {1.5f, 100, 20}, {kNaN, 0, 0},
                 {-1.0f, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(KnobPositionFor(c.value), c.position) << c.value;
        EXPECT_EQ(KnobFrame(KnobPositionFor(c.value)), c.frame) << c.value;
    }
    // KnobFrame is called here without KnobPositionFor before it, so it has to keep to the 21
    // frames by itself.
    EXPECT_EQ(KnobFrame(250.0f), 20) << "never past the last frame";
}

// The skin's bars: ends 5, centre 1, thumb 7 wide.
TEST(ProgressTrackTest, ThumbTravelsBetweenTheEnds)
{
    // The right end starts at 194, so the centre pieces fill 5 to 193. A 7-wide thumb centred at 8
    // covers 5 to 11, and one centred at 8 + 182 = 190 covers 187 to 193: it touches both ends and
    // overlaps neither.
    const ProgressTrack track = LayOutProgressTrack(200, 5, 1, 5);
    EXPECT_EQ(track.leftWidth, 5);
    EXPECT_EQ(track.rightX, 194);
    EXPECT_EQ(track.centreXs.size(), 189u);
    const ThumbTravel travel = ProgressTravel(track.leftWidth, track.rightX, 7);
    EXPECT_EQ(travel.x0, 8);
    EXPECT_EQ(travel.range, 182);
    EXPECT_EQ(ProgressThumbCentre(0.0f, travel), 8);
    EXPECT_EQ(ProgressThumbCentre(1.0f, travel), 190);
    EXPECT_EQ(ProgressThumbCentre(0.5f, travel), 99);

    EXPECT_FLOAT_EQ(*ProgressValueAt(8, travel), 0.0f);
    EXPECT_FLOAT_EQ(*ProgressValueAt(99, travel), 0.5f);
    EXPECT_FLOAT_EQ(*ProgressValueAt(400, travel), 1.0f);
    EXPECT_FLOAT_EQ(*ProgressValueAt(-5, travel), 0.0f);

    const ProgressTrack bare = LayOutProgressTrack(200, 0, 0, 0);
    EXPECT_TRUE(bare.centreXs.empty()) << "a missing centre piece must not loop for ever";
    // No travel gives an empty optional, which callers must check before they read a value.
    EXPECT_FALSE(ProgressValueAt(50, ProgressTravel(bare.leftWidth, bare.rightX, 0)));
}

TEST(ProgressTrackTest, OnlyMovesOfMoreThanOnePixelCount)
{
    // On 200 pixels a change of 0.003 is 0.6 of a pixel and is refused; 0.01 is two pixels and
    // counts.
    EXPECT_FALSE(ProgressThumbMoves(0.5f, 0.503f, 200));
    EXPECT_TRUE(ProgressThumbMoves(0.5f, 0.51f, 200));
    EXPECT_TRUE(ProgressThumbMoves(0.5f, 1.0f, 200));
    EXPECT_FALSE(ProgressThumbMoves(0.0f, 1.0f, 0)) << "a bar without width shows no move";
    EXPECT_FALSE(ProgressThumbMoves(0.5f, kNaN, 200));
}

TEST(SpeedBarTest, ValuesAroundNormalSpeedShowTheNormalSpeedThumb)
{
    const struct {
        float value;
        bool normal;
    } cases[] = {{0.78f, true}, {0.752f, true}, {0.7521f, true}, {0.75f, true}, {0.81f, false}, {0.7f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ShowsNormalSpeed(SnapToNormalSpeed(c.value)), c.normal) << c.value;
    // The snapped value is exactly 0.75, so it can be compared for equality.
    EXPECT_EQ(SnapToNormalSpeed(0.78f), 0.75f);
    // Three quarters of the travel is 8 + 136.5 = 144.5; the mark stands just left of that.
    EXPECT_EQ(SpeedMarkX(ThumbTravel{8, 182}), 143);
}

} // namespace
