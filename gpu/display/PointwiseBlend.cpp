/*
 * Supplies the over blend as a two-input stage function, and takes a vertex alpha from the top
 * byte of PackColor's result, keeping that function's rounding.
 */
#include "gpu/display/PointwiseBlend.h"

#include "gpu/GPUValues.h"

namespace GPU {

const PointwiseFunction kOverBlend = {"overblend", 2,
                                      "float4 overblend(float4 a, float4 b, float4 k)\n"
                                      "{\n" PAVO_POINTWISE_OVER_BLEND "    return n;\n"
                                      "}"};

float PackedAlphaByte(float alpha)
{
    return float(PackColor(Color(0, 0, 0, alpha)) >> 24);
}

} // namespace GPU
