// The geometry of the quad effects, without a GPU.
#include "effects/EffectGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The area of an axis-aligned quad given in vertex order.
float Area(const QuadCorners& q)
{
    // Vertex 1 lies across from vertex 0 and vertex 2 lies above or below it, so the two
    // differences are width and height. The absolute values let a mirrored quad, whose corners run
    // backwards, count like a plain one, and a collapsed quad gives 0.
    return std::fabs(q[1].x - q[0].x) * std::fabs(q[2].y - q[0].y);
}

TEST(EffectGeometryTest, MirrorLeavesAreaOnlyToTheQuadsThatShow)
{
    struct Case {
        const char* what;
        float x, y;
        std::array<float, 4> areas;  // lower left, lower right, upper left, upper right
    };
    // The target runs from -1 to 1 both ways, an area of 2 x 2 = 4, so the four areas of each row
    // add up to 4. A quad with area 0 has collapsed and shows nothing.
    const Case cases[] = {
        {"top left corner: mirrored left to right", 0, 0, {0, 4, 0, 0}},
        {"bottom right corner: mirrored top to bottom", 1, 1, {0, 0, 4, 0}},
        {"centre: four quarters", 0.5f, 0.5f, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<QuadCorners, 4> quads = MirrorQuads(c.x, c.y);
        for (std::size_t q = 0; q < quads.size(); ++q)
            EXPECT_FLOAT_EQ(Area(quads[q]), c.areas[q]) << "quad " << q;
    }
    // The lower right quad's first vertex (its texture's left edge) is on the
    // right: the picture is mirrored.
    EXPECT_EQ(MirrorQuads(0, 0)[1][0].x, 1.0f);
    // The upper left quad starts at the bottom edge instead of the top, so its picture is upside
    // down.
    EXPECT_EQ(MirrorQuads(1, 1)[2][0].y, -1.0f);
}

TEST(EffectGeometryTest, TilingGridFollowsTheLevelAndStopsAtTwentyTiles)
{
    struct Case {
        float level;
        int count, offset;
        float side;
    };
    // The offset is the index of the middle tile, (count - 1) / 2 rounded down: 1 of 3, 3 of 7, 9
    // of 20. Levels outside 0 to 1 give the grid of the nearer end, and NaN gives that of level 0,
    // so a bad parameter can't produce a huge or undefined tile count.
    const Case cases[] = {
        {0.0f, 3, 1, 2 / 1.001f},
        {0.5f, 7, 3, 2 / 5.25f},
        {1.0f, 20, 9, 2 / 18.001f},
        {5.0f, 20, 9, 2 / 18.001f},
        {-2.0f, 3, 1, 2 / 1.001f},
        {std::numeric_limits<float>::quiet_NaN(), 3, 1, 2 / 1.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const TileGrid grid = TilingGrid(c.level);
        EXPECT_EQ(grid.count, c.count);
        EXPECT_EQ(grid.offset, c.offset);
        EXPECT_NEAR(grid.side, c.side, 1e-5f);
    }
    // The same sides as plain decimals, 2 / 1.001 and 2 / 5.25, as a check on the fractions in the
    // table.
    EXPECT_NEAR(TilingGrid(0).side, 1.998f, 1e-3f);
    EXPECT_NEAR(TilingGrid(0.5f).side, 0.381f, 1e-3f);
    // At level 0 the middle tile covers the target, a thousandth short.
    const QuadCorners middle = TileCorners(TilingGrid(0), 1, 1);
    // Column and row 1 equal the grid's offset, which makes this the centred tile, with half a
    // side of 0.999 around the origin. Vertex 0 is the top left corner and vertex 3 the bottom
    // right one.
    EXPECT_NEAR(middle[0].x, -0.999f, 1e-5f);
    EXPECT_NEAR(middle[0].y, 0.999f, 1e-5f);
    EXPECT_NEAR(middle[3].x, 0.999f, 1e-5f);
    EXPECT_NEAR(middle[3].y, -0.999f, 1e-5f);
}

TEST(EffectGeometryTest, KaleidoSectorsAreCountedFromClampedDivisions)
{
    struct Case {
        float divisions;
        int sectors;
    };
    // The counts run from 4 to 36 and are multiples of four here. Divisions beyond either end are
    // clamped, and NaN counts as 0.
    const Case cases[] = {
        {0.0f, 4}, {0.2f, 8}, {1.0f, 36}, {50.0f, 36}, {-3.0f, 4}, {std::numeric_limits<float>::quiet_NaN(), 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KaleidoSectorCount(c.divisions), c.sectors) << c.divisions;
}

TEST(EffectGeometryTest, KaleidoCornersReachTheEdgeAndOddSectorsMirror)
{
    // The smallest, a middle and the largest sector count are tried with a turn of 0.3, so that
    // the corners don't simply fall on the axes or diagonals.
    for (int n : {4, 8, 36})
        for (int i = 0; i < n; ++i) {
            const KaleidoSector sector = KaleidoSectorAt(i, n, 0.3f);
            for (const Vector2& v : {sector.p, sector.q}) {
                const float reach = std::max(std::fabs(v.x), std::fabs(v.y));
                // The larger coordinate decides whether a corner has got as far as the square's
                // edge. Short of 1 the target would show a gap there.
                EXPECT_GE(reach, 1.0f) << n << " sectors, sector " << i;
                // Corners move outwards in factors of 1.1, and one factor less must fall short of
                // the edge. This catches a corner that is pushed out further than needed.
                EXPECT_LT(reach / 1.1f, 1.0f) << n << " sectors, sector " << i;
            }
        }
    // Unturned: A, B, C at (-1.3, -1.3), (1.3, -1.3), (0, 1.3) as texture
    // coordinates; B and C swap places in odd sectors; the last is A again.
    const KaleidoSector even = KaleidoSectorAt(0, 4, 0);
    const KaleidoSector odd = KaleidoSectorAt(1, 4, 0);
    // A position p becomes the texture coordinate (p + 1) / 2: -1.3 gives -0.15, 1.3 gives 1.15
    // and 0 gives 0.5.
    const Vector2 a(-0.15f, -0.15f), b(1.15f, -0.15f), c(0.5f, 1.15f);
    const std::pair<QuadCorners, QuadCorners> expected[] = {{even.texture, {a, b, c, a}},
                                                            {odd.texture, {a, c, b, a}}};
    for (const auto& [got, want] : expected)
        for (std::size_t v = 0; v < 4; ++v) {
            EXPECT_NEAR(got[v].x, want[v].x, 1e-6f) << v;
            EXPECT_NEAR(got[v].y, want[v].y, 1e-6f) << v;
        }
    // With 4 sectors the first one's corners are the diagonals' ends.
    EXPECT_NEAR(even.p.x, std::cos(0.7853982f) * std::pow(1.1f, 4.0f), 1e-5f);
    // The cosine of 45 degrees is 0.7071. Three factors of 1.1 bring it to 0.941, still inside the
    // edge, and the fourth to 1.035, hence the power of 4 above. The other corner is its mirror
    // image in x.
    EXPECT_NEAR(even.q.x, -even.p.x, 1e-5f);
    EXPECT_NEAR(even.q.y, even.p.y, 1e-5f);
}

TEST(EffectGeometryTest, RotoZoomPhaseStaysWithinZeroToOne)
{
    struct Case {
        float phase, zoomSpeed;
        double step;
    };
    // The large steps cross the range many times, so adding or subtracting 1 just once would not
    // bring the phase back. Both directions are covered, by the zoom speed as well as by the sign
    // of the step.
    const Case cases[] = {
        {0.3f, 0.0f, 1000.0}, {0.3f, 1.0f, -1000.0}, {0.0f, 0.0f, 12345.678}, {0.9f, 1.0f, 0.1}, {0.1f, 0.0f, 0.1},
    };
    for (const Case& c : cases) {
        const float phase = RotoZoomPhase(c.phase, c.zoomSpeed, c.step);
        EXPECT_GE(phase, 0.0f) << c.step;
        EXPECT_LE(phase, 1.0f) << c.step;
    }
    // A step of 0.1 at either end of the speed moves the phase by 0.15: 0.9 + 0.15 = 1.05 wraps to
    // 0.05, and 0.1 - 0.15 = -0.05 wraps to 0.95.
    EXPECT_NEAR(RotoZoomPhase(0.9f, 1.0f, 0.1), 0.05f, 1e-5f);
    EXPECT_NEAR(RotoZoomPhase(0.1f, 0.0f, 0.1), 0.95f, 1e-5f);
}

TEST(EffectGeometryTest, RotoZoomAtTheMiddleKeepsAngleAndPhase)
{
    // Speed 0.5 means no movement, so the comparison is exact. The values 1.25 and 0.375 have
    // exact binary forms, and any drift, even in the last bit, would show.
    for (double step : {0.0, 0.04, 5.0, -3.0}) {
        EXPECT_EQ(RotoZoomAngle(1.25f, 0.5f, step), 1.25f) << step;
        EXPECT_EQ(RotoZoomPhase(0.375f, 0.5f, step), 0.375f) << step;
    }
    EXPECT_NEAR(RotoZoomAngle(0, 1.0f, 0.1), -0.5f, 1e-6f);
}

TEST(EffectGeometryTest, RotoZoomGridsAndTheSecondGridsOpacity)
{
    struct Case {
        float phase, side, secondAlpha;
    };
    // The second grid's opacity is sin((phase + 0.5) * pi) at these phases: full at 0, 0.707 at
    // 0.25 and gone at 0.5.
    const Case cases[] = {
        {0.0f, 2 / 15.001f, 1.0f},
        {0.5f, 12 / 15.001f, 0.0f},
        {0.25f, 4.5f / 15.001f, std::sin(0.75f * 3.141592f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        const TileGrid grid = RotoZoomGrid(c.phase);
        // Tile count and middle index stay the same at each phase tested; the zoom comes from the
        // side length.
        EXPECT_EQ(grid.count, 17);
        EXPECT_EQ(grid.offset, 8);
        EXPECT_NEAR(grid.side, c.side, 1e-6f);
        EXPECT_NEAR(RotoZoomSecondAlpha(c.phase), c.secondAlpha, 1e-6f);
    }
    const QuadCorners turned = TurnedCorners({Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0), Vector2(0, -1)},
                                             1.5707964f);
    // A positive quarter turn is anticlockwise: (1, 0) goes to (0, 1), and each point takes the
    // place of the next.
    const Vector2 expected[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (std::size_t v = 0; v < 4; ++v) {
        EXPECT_NEAR(turned[v].x, expected[v].x, 1e-6f);
        EXPECT_NEAR(turned[v].y, expected[v].y, 1e-6f);
    }
}

TEST(EffectGeometryTest, IrisationShiftsRedByHalfTheOffsetTowardsTheRotation)
{
    struct Case {
        float offset, rotation;
        Vector2 shift;
    };
    // Rotation counts in whole turns, so 0.25 points up and 0.5 points left. An offset of 0.2
    // gives a shift of length 0.1, and an offset of 0 gives none whatever the rotation.
    const Case cases[] = {
        {0.2f, 0.0f, {0.1f, 0}}, {0.2f, 0.25f, {0, 0.1f}}, {0.2f, 0.5f, {-0.1f, 0}}, {0.0f, 0.3f, {0, 0}},
    };
    for (const Case& c : cases) {
        const Vector2 d = IrisationShift(c.offset, c.rotation);
        EXPECT_NEAR(d.x, c.shift.x, 1e-5f) << c.rotation;
        EXPECT_NEAR(d.y, c.shift.y, 1e-5f) << c.rotation;
    }
    // These corners go down the left side and then down the right, unlike the tiles, whose first
    // two vertices form the top edge. Each is a corner of the full target plus the shift, such as
    // (-1 + 0.1, 1 - 0.2) = (-0.9, 0.8).
    const QuadCorners corners = ShiftedSurfaceCorners(Vector2(0.1f, -0.2f));
    const Vector2 expected[] = {{-0.9f, 0.8f}, {-0.9f, -1.2f}, {1.1f, 0.8f}, {1.1f, -1.2f}};
    for (std::size_t v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(corners[v].x, expected[v].x);
        EXPECT_FLOAT_EQ(corners[v].y, expected[v].y);
    }
}

TEST(EffectGeometryTest, SplitScrollingSpeedCurve)
{
    // The curve is odd about 0.5, where it is 0, and it is not a straight line: that would give
    // -2.88 at 0.1, not -1.6.
    const std::pair<float, float> cases[] = {{0.0f, -3.6f}, {0.5f, 0.0f}, {1.0f, 3.6f}, {0.1f, -1.6f}, {0.9f, 1.6f}};
    for (const auto& [speed, h] : cases)
        EXPECT_NEAR(SplitScrollingSpeed(speed), h, 1e-5f) << speed;
}

TEST(EffectGeometryTest, SplitScrollingLayoutsInRowsAndColumns)
{
    struct Case {
        float mode;
        bool vertical;
        std::array<ScrollBand, 3> bands;
    };
    // In each layout a band starts where the one before ends, from -1 to 1, so no strip stays
    // bare. The wide band has 6 tiles and the two narrow ones 9 each.
    const std::array<ScrollBand, 3> wideMiddle = {{{-1, -0.5f, 9}, {-0.5f, 0.5f, 6}, {0.5f, 1, 9}}};
    const std::array<ScrollBand, 3> wideTop = {{{-1, -0.5f, 9}, {-0.5f, 0, 9}, {0, 1, 6}}};
    const std::array<ScrollBand, 3> wideBottom = {{{-1, 0, 6}, {0, 0.5f, 9}, {0.5f, 1, 9}}};
    // The lower half of the mode range gives rows and the upper half, from 0.5 itself, columns.
    // Both halves go through the same three layouts.
    const Case cases[] = {
        {0.0f, false, wideMiddle}, {0.25f, false, wideTop}, {0.4f, false, wideBottom},
        {0.5f, true, wideMiddle},  {0.75f, true, wideTop},  {0.9f, true, wideBottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(SplitScrollingVertical(c.mode), c.vertical);
        const std::array<ScrollBand, 3> bands = SplitScrollingBands(c.mode);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(bands[i].low, c.bands[i].low) << "band " << i;
            EXPECT_EQ(bands[i].high, c.bands[i].high) << "band " << i;
            EXPECT_EQ(bands[i].tiles, c.bands[i].tiles) << "band " << i;
            // However far it scrolled, the band's tiles cover the target.
            for (float offset : {0.0f, 0.37f, -5.2f, 123.4f}) {
                const ScrollBand& band = bands[i];
                const QuadCorners first = SplitScrollingTile(band, offset, 0, c.vertical);
                const QuadCorners last = SplitScrollingTile(band, offset, band.tiles - 1, c.vertical);
                // Tile 0 is the lowest of a column or the leftmost of a row. It must begin at or
                // before -1 and the last tile must end at or after 1, while the other two sides
                // match the band exactly.
                if (c.vertical) {
                    EXPECT_EQ(first[0].x, band.low);
                    EXPECT_EQ(first[1].x, band.high);
                    EXPECT_LE(first[2].y, -1.0f);
                    EXPECT_GE(last[0].y, 1.0f);
                } else {
                    EXPECT_EQ(first[0].y, band.high);
                    EXPECT_EQ(first[2].y, band.low);
                    EXPECT_LE(first[0].x, -1.0f);
                    EXPECT_GE(last[1].x, 1.0f);
                }
            }
        }
    }
}

TEST(EffectGeometryTest, TwirlBlendAtBlurLevels)
{
    struct Case {
        float level;
        TwirlBlend blend;
    };
    // Up to level 0.6 the fade stays 1, and above it drops by the excess: 0.9 at 0.7. The burn is
    // 0.625 * (level - 0.6) and comes back negative below 0.6, so a caller that needs an amount
    // has to clamp it.
    const Case cases[] = {
        {0.6f, {1.0f, 0.51f, 0.0f}},
        {0.7f, {0.9f, 0.7f / 1.2f + 0.01f, 0.0625f}},
        {1.0f, {0.6f, 1.0f / 1.2f + 0.01f, 0.25f}},
        {0.3f, {1.0f, 0.26f, -0.1875f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const TwirlBlend blend = TwirlBlendAt(c.level);
        EXPECT_NEAR(blend.fade, c.blend.fade, 1e-5f);
        EXPECT_NEAR(blend.mix, c.blend.mix, 1e-5f);
        EXPECT_NEAR(blend.burn, c.blend.burn, 1e-5f);
    }
    EXPECT_NEAR(TwirlBlendAt(0.7f).mix, 0.593f, 1e-3f);
    EXPECT_NEAR(TwirlBlendAt(1.0f).mix, 0.843f, 1e-3f);
}

TEST(EffectGeometryTest, TwirlTurnsAndEnlargesAboutTheCentre)
{
    // Right after the start the step is 0.04: the defaults turn 0.036.
    EXPECT_NEAR(TwirlTurn(0.8f, 0.04), 0.036f, 1e-6f);
    // The smoothed step goes a tenth of the way from the first value to the second: 0.04 + 0.1 *
    // (0.14 - 0.04) = 0.05. The tight tolerance requires double precision.
    EXPECT_NEAR(TwirlSmoothedStep(0.04, 0.14), 0.05, 1e-12);
    struct Case {
        Vector2 position;
        float growth, turn;
        Vector2 coordinate;
    };
    const float corner = 0.5f * 1.03f;
    // The centre stays put under any growth and turn. With growth 0.03 the top left corner reads
    // at 0.5 - 0.515 = -0.015, just outside the texture. Texture v runs downwards, so after a
    // quarter turn the right edge's middle reads from the bottom edge's middle.
    const Case cases[] = {
        {{0, 0}, 0.03f, 0.5f, {0.5f, 0.5f}},
        {{-1, 1}, 0.03f, 0.0f, {0.5f - corner, 0.5f - corner}},
        {{1, -1}, 0.0f, 0.0f, {1, 1}},
        {{1, 0}, 0.0f, 1.5707964f, {0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        const Vector2 uv = TwirlTextureCoordinate(c.position, c.growth, c.turn);
        EXPECT_NEAR(uv.x, c.coordinate.x, 1e-6f) << c.position.x << ", " << c.position.y;
        EXPECT_NEAR(uv.y, c.coordinate.y, 1e-6f) << c.position.x << ", " << c.position.y;
    }
}

} // namespace
