// What both quad item processors do around their own geometry: set the
// blending and the stage operations their mode texts name, colour the
// vertices, write the four corners, and draw unless hidden.
//
// Contract: render thread, inside the pass's scene. An item whose mode
// texts do not parse is not drawn in that frame; what was set before the
// faulty text stays set.
#pragma once

#include "core/ValueTypes.h"
#include "effects/AnimationItemProcessor.h"

#include <memory>

namespace GPU {
class GPUSurface;
class Renderer;
} // namespace GPU

// The textured rectangle an item draws through: one stage, vertex colours,
// one two-component coordinate set, positions in the target's -1..1 frame.
// Null when it cannot be made.
std::unique_ptr<GPU::GPUSurface> CreateQuadItemSurface(GPU::Renderer* renderer);

// The current values both kinds read, found once: the processor's
// properties keep their places while it lives.
struct QuadItemCommon {
    explicit QuadItemCommon(AnimationItemProcessor& processor);

    const PropertyValue& visible;
    const PropertyValue& rgba;
    const PropertyValue& blendingMode;
    const PropertyValue& colorCombinationMode;
    const PropertyValue& alphaCombinationMode;
};

// The three modes in order, then the vertex colour; false, with the draw to
// be left out, at the first mode text that does not parse.
bool BeginQuadItemDraw(GPU::Renderer& renderer, GPU::GPUSurface& surface, const QuadItemCommon& common);
// The corners in the surface's vertex order, uploaded. They hold no texel
// offset: the surface adds the renderer's once when it draws.
void WriteQuadItemCorners(GPU::GPUSurface& surface, const Vector3 (&corners)[4]);
// Alpha blending on, then the surface drawn unless the item is hidden.
void EndQuadItemDraw(GPU::Renderer& renderer, GPU::GPUSurface& surface, const QuadItemCommon& common);
