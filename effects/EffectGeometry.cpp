/*
 * Computes positions, texture coordinates and animation steps for the effects from the arguments
 * alone. Nothing is remembered between calls, so a running angle, phase or smoothed step is passed
 * in and its next value returned. Tiled effects first get a grid from a tile count and a side,
 * then ask TileCorners for the tiles one at a time.
 */
#include "effects/EffectGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::array<QuadCorners, 4> MirrorQuads(float x, float y)
{
    // The split point is given in 0..1 with y counted downwards: (0.25, 0.25) becomes (-0.5, 0.5).
    // Each quad lists its corners from the outer edge towards the split, so equal texture
    // coordinates on all four come out mirrored.
    const float sx = 2 * x - 1, sy = 1 - 2 * y;
    return {{
        {Vector2(-1, sy), Vector2(sx, sy), Vector2(-1, -1), Vector2(sx, -1)},
        {Vector2(1, sy), Vector2(sx, sy), Vector2(1, -1), Vector2(sx, -1)},
        {Vector2(-1, sy), Vector2(sx, sy), Vector2(-1, 1), Vector2(sx, 1)},
        {Vector2(1, sy), Vector2(sx, sy), Vector2(1, 1), Vector2(sx, 1)},
    }};
}

float RaisedTileCount(float n, float wholeReplacement)
{
    // A whole count is nudged upwards so that the ceil in GridOfTiles yields one more tile: 4
    // becomes 4.001 and rounds up to 5.
    if (n == std::floor(n))
        return wholeReplacement < 0 ? n + 0.001f : wholeReplacement;
    return n;
}

TileGrid GridOfTiles(float n, float side)
{
    const int whole = static_cast<int>(std::ceil(n));
    return TileGrid{whole + 1, whole / 2, side};
}

QuadCorners TileCorners(const TileGrid& grid, int i, int j)
{
    const float s = grid.side, h = s / 2;
    // The tile whose i and j equal the offset is centred on the origin.
    const Vector2 c(s * static_cast<float>(i - grid.offset), s * static_cast<float>(j - grid.offset));
    return {Vector2(c.x - h, c.y + h), Vector2(c.x + h, c.y + h), Vector2(c.x - h, c.y - h), Vector2(c.x + h, c.y - h)};
}

float ClampUnit(float value)
{
    // std::clamp would let NaN through, and the tile and sector counts later convert the result to
    // int.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

TileGrid TilingGrid(float level)
{
    const float p = ClampUnit(level);
    // Squaring gives finer control at low levels: 0 gives 1.001 tiles across, 0.5 gives 5.25 and 1
    // gives 18.001.
    const float n = RaisedTileCount(p * p * 17 + 1, -1);
    return GridOfTiles(n, 2 / n);
}

int KaleidoSectorCount(float divisions)
{
    // From 4 at 0 through 20 at 0.5 to 36 at 1. The count is always even, so alternately mirrored
    // sectors also match where the last meets the first.
    return 4 * static_cast<int>(std::floor(ClampUnit(divisions) * 8 + 1));
}

Vector2 ToTargetEdge(Vector2 point)
{
    // Steps outwards by a tenth and may overshoot the edge. The origin would never get there;
    // points on the unit circle, as KaleidoSectorAt passes, need four steps at most.
    while (std::fabs(point.x) < 1 && std::fabs(point.y) < 1) {
        point.x *= 1.1f;
        point.y *= 1.1f;
    }
    return point;
}

KaleidoSector KaleidoSectorAt(int i, int n, float angle)
{
    const float pi = 3.1415927f, quarterPi = 0.7853982f;
    const float a1 = quarterPi + pi * static_cast<float>(2 * i) / static_cast<float>(n);
    const float a2 = quarterPi + pi * static_cast<float>(2 * i + 2) / static_cast<float>(n);
    KaleidoSector sector;
    sector.p = ToTargetEdge(Vector2(std::cos(a1), std::sin(a1)));
    sector.q = ToTargetEdge(Vector2(std::cos(a2), std::sin(a2)));
    Vector2 a(-1.3f, -1.3f), b(1.3f, -1.3f), c(0, 1.3f);
    if (i % 2 == 1)
        std::swap(b, c);
    for (Vector2* v : {&a, &b, &c}) {
        // Turned while still centred on 0, then mapped to 0..1, so the texture rotates about its
        // middle.
        v->Rotate(angle);
        *v = Vector2((v->x + 1) / 2, (v->y + 1) / 2);
    }
    sector.texture = {a, b, c, a};
    return sector;
}

float RotoZoomAngle(float angle, float rotationSpeed, double step)
{
    return static_cast<float>(angle - (rotationSpeed - 0.5f) * step * 10);
}

float RotoZoomPhase(float phase, float zoomSpeed, double step)
{
    // fmod keeps the sign of its dividend, so running backwards needs the correction below: phase
    // 0, speed 0.25 and step 0.1 give -0.075, which becomes 0.925.
    float next = static_cast<float>(std::fmod((zoomSpeed - 0.5f) * step * 3 + phase, 1.0));
    if (next < 0)
        next += 1;
    return next;
}

TileGrid RotoZoomGrid(float phase)
{
    return GridOfTiles(RaisedTileCount(15, 15.001f), (phase * phase * 40 + 2) / 15.001f);
}

float RotoZoomSecondAlpha(float phase)
{
    // Peaks at phase 0 and falls to nothing around phase 0.5, where the shifted phase wraps.
    return std::sin(std::fmod(phase + 0.5f, 1.0f) * 3.141592f);
}

QuadCorners TurnedCorners(QuadCorners corners, float angle)
{
    for (Vector2& v : corners)
        v.Rotate(angle);
    return corners;
}

Vector2 IrisationShift(float offset, float rotation)
{
    const double theta = rotation * 2 * 3.14159;
    return Vector2(static_cast<float>(0.5 * (offset * std::cos(theta))),
                   static_cast<float>(0.5 * (offset * std::sin(theta))));
}

QuadCorners ShiftedSurfaceCorners(Vector2 d)
{
    // Goes down the left side and then the right, unlike TileCorners, which goes across the top
    // first.
    return {Vector2(d.x - 1, d.y + 1), Vector2(d.x - 1, d.y - 1), Vector2(d.x + 1, d.y + 1), Vector2(d.x + 1, d.y - 1)};
}

float SplitScrollingSpeed(float speed)
{
    float g = speed;
    // The outer tenths are five times as steep: 0.9 gives 1.6, but 1 gives 3.6.
    if (g > 0.9f)
        g = (g - 0.9f) * 5 + 0.9f;
    if (g < 0.1f)
        g = (g - 0.1f) * 5 + 0.1f;
    return (g - 0.5f) * 4;
}

std::array<ScrollBand, 3> SplitScrollingBands(float mode)
{
    // The position within either half of the range picks the layout, and SplitScrollingVertical
    // uses the half itself. Mode 0.7 gives 0.4 here, the second layout, and runs vertically.
    const float twice = 2 * std::fmod(mode, 0.5f);
    if (twice <= 0.33f)
        return {{{-1, -0.5f, 9}, {-0.5f, 0.5f, 6}, {0.5f, 1, 9}}};
    if (twice <= 0.66f)
        return {{{-1, -0.5f, 9}, {-0.5f, 0, 9}, {0, 1, 6}}};
    return {{{-1, 0, 6}, {0, 0.5f, 9}, {0.5f, 1, 9}}};
}

bool SplitScrollingVertical(float mode)
{
    return !(mode < 0.5f);
}

QuadCorners SplitScrollingTile(const ScrollBand& band, float offset, int k, bool vertical)
{
    const float n = static_cast<float>(band.tiles);
    const float w = 6 / n;
    // 6000 / n is a thousand tile widths, added so that a moderately negative offset still leaves
    // a positive remainder. The row then starts between -2 and -2 + w, at or before the target's
    // edge at -1.
    const float start = std::fmod(offset + 6000 / n, w) - 2;
    const float a = static_cast<float>(k) * 6 / n + start, b = a + w;
    const float lo = band.low, hi = band.high;
    if (!vertical)
        return {Vector2(a, hi), Vector2(b, hi), Vector2(a, lo), Vector2(b, lo)};
    return {Vector2(lo, b), Vector2(hi, b), Vector2(lo, a), Vector2(hi, a)};
}

double TwirlSmoothedStep(double smoothedStep, double step)
{
    return step * 0.1 + smoothedStep * 0.9;
}

float TwirlTurn(float rotation, double smoothedStep)
{
    return static_cast<float>((rotation - 0.5f) * 3 * smoothedStep);
}

Vector2 TwirlTextureCoordinate(Vector2 position, float growth, float turn)
{
    Vector2 uv(0.5f * position.x, -0.5f * position.y);
    // Scaled to be 0 at the centre and 1 in the corners, so a growth of 0.1 samples the corners a
    // tenth further out and leaves the centre alone.
    const float rho = std::sqrt(uv.x * uv.x + uv.y * uv.y) / std::sqrt(0.5f);
    const float factor = growth * rho + 1;
    uv = Vector2(uv.x * factor, uv.y * factor);
    uv.Rotate(turn);
    return Vector2(uv.x + 0.5f, uv.y + 0.5f);
}

TwirlBlend TwirlBlendAt(float b)
{
    TwirlBlend blend;
    blend.fade = b > 0.6f ? 1 - (b - 0.6f) : 1.0f;
    blend.mix = std::min(b / 0.8f / 1.5f + 0.01f, 1.0f);
    // Zero at b = 0.6 and 0.25 at b = 1; below 0.6 it is negative.
    blend.burn = (b - 0.6f) * 0.25f / 0.39999998f;
    return blend;
}
