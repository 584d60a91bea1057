/*
 * Checks the integer conversions between RGB and HSV and the two lookup cubes that hold their
 * results as bytes. In the conversions, channels, saturation and value run from 0 to 256, and hue
 * counts 256 steps to a degree, so a full turn is 92160. Small helpers turn the output parameters
 * and the cube entries into triples that can be compared and printed. The first tests pin down
 * single colours and the worst error of a round trip; the last two check how each cube is laid out
 * and scaled.
 */
#include "gpu/textures/ColorTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct Triple {
    std::int32_t x, y, z;
    bool operator==(const Triple&) const = default;
};

// Lets GoogleTest print both triples when a comparison fails; it has to stay in the namespace of
// Triple to be found.
std::ostream& operator<<(std::ostream& out, const Triple& t)
{
    return out << "(" << t.x << ", " << t.y << ", " << t.z << ")";
}

Triple Hsv(std::int32_t r, std::int32_t g, std::int32_t b)
{
    Triple t;
    RgbToHsv(r, g, b, t.x, t.y, t.z);
    return t;
}

Triple Rgb(std::int32_t h, std::int32_t s, std::int32_t v)
{
    Triple t;
    HsvToRgb(h, s, v, t.x, t.y, t.z);
    return t;
}

// Returns the entry's fields in storage order. In the cube that holds HSV, red carries the hue,
// green the saturation and blue the value.
Triple Channels(const ColorCubeEntry& e)
{
    EXPECT_EQ(e.unused, 0);
    return {e.red, e.green, e.blue};
}

// The last index runs fastest and a step in a skips a whole slice: with an edge of 32, entry (16,
// 16, 16) is at 16 * 1024 + 16 * 32 + 16 = 16912. The indices are not checked, so each must stay
// below the edge.
const ColorCubeEntry& At(const ColorCubeEntry* cube, int a, int b, int c)
{
    return cube[(a * kColorCubeEdge + b) * kColorCubeEdge + c];
}

TEST(ColorTables, RgbToHsvOfPrimariesGreysAndTies)
{
    // In the last case the spread is 200 - 50 = 150. The hue is 50 * 256 / 150 = 85, times 60 =
    // 5100, where exact division would give 5120; the saturation is 150 * 256 / 200 = 192.
    const struct {
        Triple rgb, hsv;
    } cases[] = {
        {{256, 0, 0}, {0, 256, 256}},
        {{0, 256, 0}, {30720, 256, 256}},       // 120 degrees
        {{0, 0, 256}, {61440, 256, 256}},       // 240 degrees
        {{256, 0, 256}, {76800, 256, 256}},     // negative hue wraps to 300 degrees
        {{256, 256, 0}, {15360, 256, 256}},     // red wins the tie with green
        {{0, 256, 256}, {46080, 256, 256}},     // green wins the tie with blue
        {{128, 128, 128}, {0, 0, 128}},
        {{0, 0, 0}, {0, 0, 0}},
        {{256, 128, 0}, {7680, 256, 256}},
        {{200, 100, 50}, {5100, 192, 200}},     // divisions truncate
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hsv(c.rgb.x, c.rgb.y, c.rgb.z), c.hsv) << c.rgb;
}

TEST(ColorTables, HsvToRgbSectorsWrapAndGrey)
{
    EXPECT_EQ(Rgb(0, 256, 256), Rgb(92160, 256, 256));
    EXPECT_EQ(Rgb(0, 256, 256), (Triple{256, 0, 0}));
    EXPECT_EQ(Rgb(30720, 256, 256), (Triple{0, 256, 0}));
    EXPECT_EQ(Rgb(61440, 256, 256), (Triple{0, 0, 256}));
    // Minus 120 degrees is the same hue as 240 degrees, which is blue.
    EXPECT_EQ(Rgb(-30720, 256, 256), (Triple{0, 0, 256}));
    EXPECT_EQ(Rgb(15360, 256, 128), (Triple{128, 128, 0}));
    // Without saturation the hue has no effect and every channel equals the value.
    EXPECT_EQ(Rgb(12345, 0, 77), (Triple{77, 77, 77}));
    // Cyan at half saturation: the weakest channel rises to half of the value, 128, and the other
    // two stay full.
    EXPECT_EQ(Rgb(46080, 128, 256), (Triple{128, 256, 256}));
}

// Every colour of the cube's grid comes back within a few steps of itself,
// which a mixed-up sector or channel would not.
TEST(ColorTables, ConversionsRoundTripOverTheGrid)
{
    int worst = 0;
    for (int a = 0; a < kColorCubeEdge; ++a)
        for (int b = 0; b < kColorCubeEdge; ++b)
            for (int c = 0; c < kColorCubeEdge; ++c) {
                // Spreads the 32 grid steps over 0 to 256, both ends included: step 16 becomes 132
                // and step 31 exactly 256.
                const Triple rgb{a * 256 / 31, b * 256 / 31, c * 256 / 31};
                const Triple hsv = Hsv(rgb.x, rgb.y, rgb.z);
                const Triple back = Rgb(hsv.x, hsv.y, hsv.z);
                worst = std::max({worst, std::abs(back.x - rgb.x), std::abs(back.y - rgb.y), std::abs(back.z - rgb.z)});
            }
    EXPECT_LE(worst, 4);
}

TEST(ColorTables, RgbToHsvCubeIsRedSlicesGreenRowsBlueColumns)
{
    const ColorCubeEntry* cube = BuildRgbToHsvTable();
    ASSERT_NE(cube, nullptr);
    // A second call hands back the same table, so all callers share one.
    EXPECT_EQ(BuildRgbToHsvTable(), cube);
    EXPECT_EQ(Channels(At(cube, 0, 0, 0)), (Triple{0, 0, 0}));
    EXPECT_EQ(Channels(At(cube, 31, 0, 0)), (Triple{0, 255, 255}));
    // The hue is cut down to a byte in two truncating steps: 30720 / 360 = 85, then 85 * 255 >> 8
    // = 84, not 85.
    EXPECT_EQ(Channels(At(cube, 0, 31, 0)), (Triple{84, 255, 255}));   // 120 degrees
    EXPECT_EQ(Channels(At(cube, 0, 0, 31)), (Triple{169, 255, 255}));  // 240 degrees
    // Step 16 is 132 on the 256 scale, and 132 * 255 >> 8 = 131.
    EXPECT_EQ(Channels(At(cube, 16, 16, 16)), (Triple{0, 0, 131}));
    for (int i = 0; i < kColorCubeEntries; ++i)
        ASSERT_EQ(cube[i].unused, 0) << i;
}

TEST(ColorTables, HsvToRgbCubeIsHueSlicesSaturationRowsValueColumns)
{
    const ColorCubeEntry* cube = BuildHsvToRgbTable();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(BuildHsvToRgbTable(), cube);
    // The first and last hue slices are both red, 0 and 360 degrees, so they must match byte for
    // byte over a whole slice.
    EXPECT_EQ(std::memcmp(&At(cube, 0, 0, 0), &At(cube, 31, 0, 0), sizeof(ColorCubeEntry) * 32 * 32), 0);
    EXPECT_EQ(Channels(At(cube, 0, 31, 31)), (Triple{255, 0, 0}));
    EXPECT_EQ(Channels(At(cube, 0, 31, 0)), (Triple{0, 0, 0}));
    for (int a = 0; a < kColorCubeEdge; ++a)
        for (int c = 0; c < kColorCubeEdge; ++c) {
            // Row 0 has no saturation, so every hue slice must show the same grey ramp, from 0 at
            // column 0 to 255 at column 31.
            const std::uint8_t grey = static_cast<std::uint8_t>((c * 256 / 31 * 255) >> 8);
            ASSERT_EQ(Channels(At(cube, a, 0, c)), (Triple{grey, grey, grey})) << a << " " << c;
        }
}

} // namespace
