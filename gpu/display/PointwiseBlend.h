// The over blend of the fixed-function route as a pointwise stage: the
// picture b laid over a with b's alpha times a vertex alpha, in the
// rasteriser's 8-bit arithmetic, so that a stage that replaces such a draw
// gives its bytes. The vertex alpha comes packed into 8 bits (0-255) in the
// constant k.z; the source alpha s.a = b.a times it, stored in 8 bits; each
// product p of two 8-bit values is rounded as (p + p / 256 + 128) / 256 in
// integers; the sum saturated. Exact in float. Every channel blends so,
// alpha too (s.a² + a.a (1 - s.a)).
#pragma once

#include "gpu/display/PointwisePasses.h"

// The statements of the blend, for a function of (a, b, k) that goes on
// from the result n.
#define PAVO_POINTWISE_OVER_BLEND                                               \
    "    float sa = floor(saturate(b.a * k.z * (1.0 / 255.0)) * 255.0 + 0.5);\n" \
    "    float4 s = float4(floor(saturate(b.rgb) * 255.0 + 0.5), sa);\n"        \
    "    float4 d = floor(saturate(a) * 255.0 + 0.5);\n"                        \
    "    float4 p = s * sa;\n"                                                 \
    "    float4 r = d * (255.0 - sa);\n"                                       \
    "    p = floor((p + floor(p * (1.0 / 256.0)) + 128.0) * (1.0 / 256.0));\n"  \
    "    r = floor((r + floor(r * (1.0 / 256.0)) + 128.0) * (1.0 / 256.0));\n"  \
    "    float4 n = min(p + r, 255.0) * (1.0 / 255.0);\n"

namespace GPU {

// The blend alone: b over a.
extern const PointwiseFunction kOverBlend;

// A vertex alpha as the blending reads it, packed into 8 bits: the value
// for k.z.
float PackedAlphaByte(float alpha);

} // namespace GPU
