// The arithmetic of the sliders, knobs and bars, apart from their windows:
// where the track pictures go for a client size, where the thumb sits for a
// value, and which value a mouse position or a drag step gives. Halves of
// widths are integer divisions rounding toward zero.
#pragma once

#include <optional>
#include <vector>

// The value clamped to 0..1, NaN as 0: a thumb or a knob frame needs a place
// on its track whatever a controller sent.
float UnitValue(float value);
// The position a scroll event carries for a 0..1 value: value x 100, truncated.
int ScrollPosition(float value);

// The crossfader's track for a client width: the centre picture in the
// middle, left pieces toward the left end, right pieces toward the right
// end. Half length is the thumb's travel on each side of the centre.
struct MixerTrack {
    int centreX = 0;
    std::vector<int> leftPieceXs;
    int leftEndX = 0;
    std::vector<int> rightPieceXs;
    int rightEndX = 0;
    int halfLength = 0;
};
MixerTrack LayOutMixerTrack(int width, int centreWidth, int leftWidth, int rightWidth, int leftEndWidth,
                            int rightEndWidth);
// The value whose thumb centre lies under x, clamped to 0..1; none while the
// track has no travel (half length 0).
std::optional<float> MixerValueAt(int x, int width, int halfLength);
// The thumb's left edge for a value: its centre runs from the middle minus
// the half length (0) to the middle plus it (1).
int MixerThumbX(float value, int width, int halfLength, int thumbWidth);

// The knob's range and its frames: position 0 shows frame 0, 100 frame 20.
constexpr int kKnobMinimum = 0;
constexpr int kKnobMaximum = 100;
constexpr int kKnobFrameCount = 21;
// The position for a channel value: 0..100, truncated.
float KnobPositionFor(float value);
// One drag step from lastY to y: half a unit per pixel, up turns it up.
float KnobDragged(float position, int lastY, int y);
// The channel value of a position, 0..1.
float KnobValueOf(float position);
int KnobFrame(float position);

// A progress bar's track: the left end at 0, centre pieces, the right end.
struct ProgressTrack {
    int leftWidth = 0;
    std::vector<int> centreXs;
    int rightX = 0;
};
ProgressTrack LayOutProgressTrack(int width, int leftWidth, int centreWidth, int rightWidth);
// Where the thumb's centre may go: from x0 over range pixels.
struct ThumbTravel {
    int x0 = 0;
    int range = 0;
};
ThumbTravel ProgressTravel(int leftWidth, int rightX, int thumbWidth);
int ProgressThumbCentre(float value, const ThumbTravel& travel);
// Whether a bar width pixels wide moves its thumb by more than one pixel.
bool ProgressThumbMoves(float current, float next, int width);
// The value whose thumb centre lies under x, clamped to 0..1; none while the
// track leaves the thumb no travel.
std::optional<float> ProgressValueAt(int x, const ThumbTravel& travel);

// The speed bar shows normal speed (0.75) with its own thumb.
bool ShowsNormalSpeed(float shownValue);
// The x of the normal-speed mark on the track.
int SpeedMarkX(const ThumbTravel& travel);
