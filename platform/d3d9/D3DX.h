// The utility library's texture creation: it fits the request to what the
// device can do before creating the texture, so the texture it gives may be
// larger or smaller than asked (callers check the size of level 0).
#pragma once

#include "platform/d3d9/Types.h"

#include <cstdint>

namespace d3d9 {

class Device;
class Texture;

// Sides are rounded up to powers of two when the device needs them and
// clamped to the device's maximum; a levels value of 0 becomes 1.
Result D3DXCreateTexture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool, Texture** texture);

} // namespace d3d9
