#include "gpu/GPUValues.h"

#include <algorithm>

namespace GPU {
namespace {

std::uint32_t Channel(float value)
{
    // NaN fails both comparisons of the clamp; it counts as 0.
    const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    return static_cast<std::uint32_t>(clamped * 255.0f) & 0xFFu;
}

} // namespace

std::uint32_t PackColor(const Color& color)
{
    return (Channel(color.alpha) << 24) | (Channel(color.red) << 16) | (Channel(color.green) << 8) |
           Channel(color.blue);
}

} // namespace GPU
