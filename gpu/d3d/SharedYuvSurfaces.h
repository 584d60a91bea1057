// The process-wide packed YUV surfaces through which pictures reach RGB
// textures on cards without YUV textures: one off-screen plain surface per
// four-character code (UYVY, YUY2), with a count of the textures using it.
// A picture is copied into its code's surface and converted by the device's
// StretchRect into the texture.
//
// A surface grows to the largest picture seen; it is released with the last
// texture using it. Growing creates the larger surface before releasing the
// old one, so a failed creation leaves the textures already using it
// working. A surface belongs to one device: while it exists, textures of
// another device cannot use it (they fall back to converting on the CPU).
// The state is guarded by a lock, so uploads on one renderer's thread and
// creations on another's do not race.
#pragma once

#include "platform/d3d9/Types.h"

#include <cstdint>

namespace d3d9 {
class Device;
class Surface;
} // namespace d3d9

namespace GPU {

class SharedYuvSurfaces {
public:
    // code: UYVY or YUY2. True when the code's surface (grown if needed) is
    // at least the width (rounded up to even) by height; the count then
    // rises by one.
    static bool Acquire(d3d9::Device* device, std::int32_t width, std::int32_t height, d3d9::Format code);
    // One use fewer; the last release frees the surface.
    static void Release(d3d9::Format code);
    // The code's surface with a reference for the caller, or null.
    static d3d9::Surface* Get(d3d9::Format code);
    static int GetCount(d3d9::Format code);
};

} // namespace GPU
