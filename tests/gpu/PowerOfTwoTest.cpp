/*
 * Checks the rounding of sizes to powers of two and the packing of float colours into 0xAARRGGBB.
 * Tables pair inputs with exact results, with the weight on the edges: zero, negative and very
 * large sizes, and channels outside 0 to 1 or not a number.
 */
#include "gpu/GPUValues.h"
#include "gpu/textures/PowerOfTwo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PowerOfTwo, SizesRoundAsTexturesNeed)
{
    struct Case {
        int n;
        bool is;
        int floor, ceil, nearest;
    };
    // Zero and negative sizes are no powers of two and round to 1 in all three ways. Nearest goes
    // by distance: 640 is 128 above 512 but 384 below 1024, so it gives 512.
    const Case cases[] = {
        {0, false, 1, 1, 1},
        {1, true, 1, 1, 1},
        {2, true, 2, 2, 2},
        {3, false, 2, 4, 4},
        {6, false, 4, 8, 8},
        {640, false, 512, 1024, 512},
        {768, false, 512, 1024, 1024},  // equal distance: the ceiling
        {800, false, 512, 1024, 1024},
        {1024, true, 1024, 1024, 1024},
        {4096, true, 4096, 4096, 4096},
        {8192, true, 8192, 8192, 8192},
        {32768, true, 32768, 32768, 32768},
        {-4, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(GPU::IsPowerOfTwo(c.n), c.is);
        EXPECT_EQ(GPU::FloorPowerOfTwo(c.n), c.floor);
        EXPECT_EQ(GPU::CeilPowerOfTwo(c.n), c.ceil);
        EXPECT_EQ(GPU::NearestPowerOfTwo(c.n), c.nearest);
    }
}

TEST(PowerOfTwo, LargeValuesDoNotOverflow)
{
    EXPECT_TRUE(GPU::IsPowerOfTwo(1 << 30));
    // The next power, 2 to the 31st, does not fit an int. The ceiling therefore stops at 1 << 30,
    // which here is less than its argument.
    EXPECT_EQ(GPU::CeilPowerOfTwo((1 << 30) + 1), 1 << 30);
    EXPECT_EQ(GPU::FloorPowerOfTwo(0x7FFFFFFF), 1 << 30);
}

TEST(PackColor, ChannelsAreClampedBeforeScaling)
{
    struct Case {
        GPU::Color color;
        std::uint32_t packed;
    };
    // Scaling cuts the fraction off: 0.5 * 255 = 127.5 gives 0x7F, and 0.25 * 255 = 63.75 gives
    // 0x3F. A channel that is not a number gives 0.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
        {{1.5f, 2.0f, 1.0001f, 1.0f}, 0xFFFFFFFFu},  // above 1: full, not wrapped
        {{-0.5f, 0.25f, -3.0f, 0.5f}, 0x7F003F00u},
        {{NAN, 0.0f, 0.0f, 1.0f}, 0xFF000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GPU::PackColor(c.color), c.packed) << std::hex << c.packed;
}

} // namespace
