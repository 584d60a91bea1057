// The per-frame geometry of the built-in effects that repeat, split or turn
// the input with plain quads, computed without a GPU so that it can be
// checked on its own. Positions are clip coordinates (y up).
#pragma once

#include "core/ValueTypes.h"

#include <array>

// The four vertices of a quad: top left, top right, bottom left, bottom right.
using QuadCorners = std::array<Vector2, 4>;

// The quads of "Mirror" (lower left, lower right, upper left, upper right)
// meeting at the point "X" from the left and "Y" from the top.
std::array<QuadCorners, 4> MirrorQuads(float x, float y);

// A centred grid of count by count square tiles of `side`; tile (i, j) is
// centred at (side (i - offset), side (j - offset)).
struct TileGrid {
    int count = 0;
    int offset = 0;
    float side = 0;
};

// A whole tile count n becomes `wholeReplacement` (n + 0.001 when that is
// negative), so that one tile sits on the middle of the target.
float RaisedTileCount(float n, float wholeReplacement);
// From a raised count n: count = ceil(n) + 1 and offset = ceil(n) / 2.
TileGrid GridOfTiles(float n, float side);
QuadCorners TileCorners(const TileGrid& grid, int i, int j);

// 0..1 with NaN as 0: the loop sizes of the effects never pass their tables.
float ClampUnit(float value);

// "Tiling" at that "Level": at most 20 by 20 tiles.
TileGrid TilingGrid(float level);

// "Kaleido": 4, 8, ... 36 sectors from "Divisions".
int KaleidoSectorCount(float divisions);
// The point scaled by 1.1 until it lies on or beyond the target's edge.
Vector2 ToTargetEdge(Vector2 point);
// Sector i of n: its outer corners (the quad is centre, p, q, centre) and
// the texture coordinates of its four vertices, turned by the angle.
struct KaleidoSector {
    Vector2 p, q;
    QuadCorners texture;
};
KaleidoSector KaleidoSectorAt(int i, int n, float angle);

// "RotoZoom": the turn and the zoom phase after a step of `step` seconds.
// The phase stays within 0..1.
float RotoZoomAngle(float angle, float rotationSpeed, double step);
float RotoZoomPhase(float phase, float zoomSpeed, double step);
// The grid of 17 by 17 tiles at that zoom phase.
TileGrid RotoZoomGrid(float phase);
// The second grid's opacity at the first grid's phase (opaque when the
// first one wraps).
float RotoZoomSecondAlpha(float phase);
// Tile corners turned about the centre of the target.
QuadCorners TurnedCorners(QuadCorners corners, float angle);

// "Irisation": how far red moves (blue moves the other way), from "Offset"
// and "Rotation".
Vector2 IrisationShift(float offset, float rotation);
// A full-target surface moved by d, in the surface's vertex order (top
// left, bottom left, top right, bottom right).
QuadCorners ShiftedSurfaceCorners(Vector2 d);

// "Split Scrolling": the speed curve of "Speed", -3.6 at 0 through 0 at 0.5
// to 3.6 at 1, steeper in the outer tenths.
float SplitScrollingSpeed(float speed);
// A band across the target between two borders, cut into `tiles` tiles.
struct ScrollBand {
    float low = 0, high = 0;
    int tiles = 0;
};
// The three bands of a "Mode": rows below 0.5, columns from 0.5 on.
std::array<ScrollBand, 3> SplitScrollingBands(float mode);
bool SplitScrollingVertical(float mode);
// Tile k of a band scrolled by `offset`; the tiles reach from the start to
// the start plus 6, beyond both edges.
QuadCorners SplitScrollingTile(const ScrollBand& band, float offset, int k, bool vertical);

// "Twirl Feedback": the step smoothed over frames, the turn per frame, and
// the texture coordinate of a grid vertex at a clip position, enlarged by
// factor(ρ) = 1 + growth ρ and turned.
double TwirlSmoothedStep(double smoothedStep, double step);
float TwirlTurn(float rotation, double smoothedStep);
Vector2 TwirlTextureCoordinate(Vector2 position, float growth, float turn);
// How the feedback is blended at a "Blur level": the input times fade,
// the warped last output mixed over it by mix, a second warp added by burn.
struct TwirlBlend {
    float fade = 1, mix = 0, burn = 0;
};
TwirlBlend TwirlBlendAt(float blurLevel);
