// Corners and texture coordinates that the built-in processors write into
// their surfaces each frame, in the surface's vertex order: top left,
// bottom left, top right, bottom right.
#pragma once

#include "gpu/shapes/GPUSurface.h"

struct SurfaceCorners {
    float xy[4][2];
};

// Writes raw clip-space corners and uploads them; the next draw adds the
// renderer's texel offset once.
void WriteSurfaceCorners(GPU::GPUSurface& surface, const SurfaceCorners& corners);
// Writes the texture coordinates of set 0 and uploads them.
void WriteSurfaceCoordinates(GPU::GPUSurface& surface, const SurfaceCorners& coordinates);
