// The one-stage mapping the textured shapes of generator modules share: the
// texture's colour and alpha, each times the vertex's.
#pragma once

namespace GPU {
class Mapping;
class Renderer;
} // namespace GPU

// A new mapping owned by the caller, or null when it cannot be made.
GPU::Mapping* CreateModulatedTextureMapping(GPU::Renderer* renderer);
