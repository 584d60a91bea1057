// Solid colours for the gl tests of graph elements: a 0xRRGGBB value as an
// opaque GPU colour, and a check that every pixel read back (as
// GpuObjectsFixture::ReadColours gives them) is near one colour.
#pragma once

#include "gpu/GPUValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline GPU::Color ColourOf(std::uint32_t rgb)
{
    return GPU::Color(float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
                      1.0f);
}

// Every pixel within `tolerance` of `expected` in each channel.
inline ::testing::AssertionResult AllNear(const std::vector<std::uint32_t>& colours, std::uint32_t expected,
                                          int tolerance)
{
    if (colours.empty())
        return ::testing::AssertionFailure() << "nothing read back";
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int shift : {16, 8, 0})
            if (std::abs(int(colours[i] >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel " << i << " is " << std::hex << colours[i] << ", not " << expected;
    return ::testing::AssertionSuccess();
}
