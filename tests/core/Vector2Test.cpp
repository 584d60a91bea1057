/*
 * Checks that rotating a two-component vector changes it in place, with angles in radians and
 * positive ones turning x toward y.
 */
#include "core/ValueTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(Vector2Test, RotateTurnsCounterClockwiseInPlace)
{
    struct Case {
        const char* what;
        Vector2 start;
        float angle;
        Vector2 expected;
    };
    // Sine and cosine of an eighth turn, about 0.7071.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"quarter turn of x", {1, 0}, 1.5707964f, {0, 1}},
        {"quarter turn of y", {0, 1}, 1.5707964f, {-1, 0}},
        {"minus an eighth of x", {1, 0}, -0.7853982f, {h, -h}},
        {"minus an eighth of a diagonal", {1, 1}, -0.7853982f, {2 * h, 0}},
        {"no turn", {3, -2}, 0.0f, {3, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector2 v = c.start;
        v.Rotate(c.angle);
        // The float angle is only close to a quarter turn, so its cosine is not exactly 0.
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f);
    }
}

} // namespace
