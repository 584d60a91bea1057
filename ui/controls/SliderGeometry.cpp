/*
 * Converts between 0..1 values, pixels and picture frames without touching a window. The layout
 * functions place the track pieces and yield the measures the other functions take: the mixer's
 * half length, or the progress bar's left width and right end, which ProgressTravel turns into a
 * thumb range. The value and thumb functions are then each other's inverse, up to rounding and
 * clamping.
 */
#include "ui/controls/SliderGeometry.h"

#include <algorithm>
#include <cmath>

float UnitValue(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

int ScrollPosition(float value)
{
    return static_cast<int>(UnitValue(value) * 100.0f);
}

MixerTrack LayOutMixerTrack(int width, int centreWidth, int leftWidth, int rightWidth, int leftEndWidth,
                            int rightEndWidth)
{
    MixerTrack track;
    const int cx = width / 2;
    // With width 200, a centre of 20, pieces of 10 and ends of 5, the centre starts at 90. Eight
    // left pieces go down to x = 10, so the left end is at 5 and the half length is 80; eight
    // right pieces from 110 put the right end at 190.
    track.centreX = cx - centreWidth / 2;
    // Pieces of no width would never reach the ends.
    int x = cx - centreWidth / 2;
    if (leftWidth > 0)
        while (x > leftWidth + leftEndWidth) {
            x -= leftWidth;
            // The left pieces alone set the travel, which the thumb then uses on both sides of the
            // centre.
            track.halfLength += leftWidth;
            track.leftPieceXs.push_back(x);
        }
    track.leftEndX = x - leftEndWidth;
    x = cx - centreWidth / 2 + centreWidth;
    if (rightWidth > 0)
        while (rightWidth + rightEndWidth + x < width) {
            track.rightPieceXs.push_back(x);
            x += rightWidth;
        }
    track.rightEndX = x;
    return track;
}

std::optional<float> MixerValueAt(int x, int width, int halfLength)
{
    if (halfLength <= 0)
        return std::nullopt;
    // For width 200 and half length 80, x = 140 gives (40 + 80) / 80 * 0.5 = 0.75; MixerThumbX
    // puts a 10 pixel thumb for 0.75 at 135, its centre back at 140.
    const float value = float((x - width / 2) + halfLength) / float(halfLength) * 0.5f;
    return std::clamp(value, 0.0f, 1.0f);
}

int MixerThumbX(float value, int width, int halfLength, int thumbWidth)
{
    const int cx = width / 2;
    return static_cast<int>(2.0f * UnitValue(value) * float(halfLength) + float(cx - halfLength) -
                            float(thumbWidth / 2));
}

float KnobPositionFor(float value)
{
    return std::trunc(float(kKnobMaximum - kKnobMinimum) * UnitValue(value) + float(kKnobMinimum));
}

float KnobDragged(float position, int lastY, int y)
{
    // Window y grows downward, so moving up makes the difference positive: 10 pixels up add 5.
    position += float(lastY - y) * 0.5f;
    return std::clamp(position, float(kKnobMinimum), float(kKnobMaximum));
}

float KnobValueOf(float position)
{
    return (position - float(kKnobMinimum)) / float(kKnobMaximum - kKnobMinimum);
}

int KnobFrame(float position)
{
    // Position 50 gives frame 10 and 99 gives 19, as the fraction is cut off.
    const int frame = static_cast<int>((position - float(kKnobMinimum)) / float(kKnobMaximum - kKnobMinimum) *
                                       float(kKnobFrameCount - 1));
    return std::clamp(frame, 0, kKnobFrameCount - 1);
}

ProgressTrack LayOutProgressTrack(int width, int leftWidth, int centreWidth, int rightWidth)
{
    ProgressTrack track;
    track.leftWidth = leftWidth;
    // With width 200, ends of 10 and centre pieces of 20, pieces go at 10, 30 and on to 150, and
    // the right end lands at 170.
    int x = leftWidth;
    // Pieces of no width would never reach the right end.
    if (centreWidth > 0)
        while (rightWidth + x + centreWidth < width) {
            track.centreXs.push_back(x);
            x += centreWidth;
        }
    track.rightX = x;
    return track;
}

ThumbTravel ProgressTravel(int leftWidth, int rightX, int thumbWidth)
{
    ThumbTravel travel;
    travel.x0 = thumbWidth / 2 + leftWidth;
    // Keeps the thumb between the end pieces: left width 10, right end 170 and a thumb of 8 give
    // x0 = 14 and range 151, so the centre runs from 14 to 165.
    travel.range = rightX - thumbWidth / 2 - 1 - travel.x0;
    return travel;
}

int ProgressThumbCentre(float value, const ThumbTravel& travel)
{
    return static_cast<int>(float(travel.range) * UnitValue(value) + float(travel.x0));
}

bool ProgressThumbMoves(float current, float next, int width)
{
    // Measured over the whole bar and not the thumb's travel: at width 200 a step of 0.004 is 0.8
    // pixels and does not count, 0.01 does.
    return std::fabs(current - next) * float(width) > 1.0f;
}

std::optional<float> ProgressValueAt(int x, const ThumbTravel& travel)
{
    if (travel.range <= 0)
        return std::nullopt;
    return std::clamp(float(x - travel.x0) / float(travel.range), 0.0f, 1.0f);
}

bool ShowsNormalSpeed(float shownValue)
{
    return std::fabs(shownValue - 0.75f) < 0.002f;
}

int SpeedMarkX(const ThumbTravel& travel)
{
    return static_cast<int>(float(travel.range) * 0.75f + float(travel.x0)) - 1;
}
