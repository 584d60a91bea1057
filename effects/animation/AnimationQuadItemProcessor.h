// What both quad item processors share around their own geometry: a
// textured rectangle with vertex colours that the pass's texture is bound
// to, the blending and stage operations their mode texts name, the vertex
// colour, writing the four corners, and drawing unless hidden.
//
// Contract: render thread, inside the pass's scene. An item whose mode
// texts do not parse is not drawn in that frame; what was set before the
// faulty text stays set.
#pragma once

#include "core/ValueTypes.h"
#include "effects/animation/AnimationItemProcessor.h"
#include "gpu/shapes/GPUSurface.h"

#include <memory>

class AnimationQuadItemProcessor : public AnimationItemProcessor {
public:
    // The surface an item draws through: one stage, vertex colours, one
    // two-component coordinate set, positions in the target's -1..1 frame.
    // Null when it cannot be made.
    static std::unique_ptr<GPU::GPUSurface> CreateSurface(GPU::Renderer* renderer);

    // surface: made by CreateSurface for the same renderer.
    AnimationQuadItemProcessor(GPU::Renderer* renderer, Animation* animation, AnimationItem* item,
                               std::unique_ptr<GPU::GPUSurface> surface);

    void SetTexture(GPU::Texture* texture) override;

    std::unique_ptr<GPU::GPUSurface> surface;

protected:
    // The three modes in order, then the vertex colour; false, with the
    // draw to be left out, at the first mode text that does not parse.
    bool BeginDraw();
    // The corners in the surface's vertex order, uploaded. They hold no
    // texel offset: the surface adds the renderer's once when it draws.
    void WriteCorners(const Vector3 (&corners)[4]);
    // Alpha blending on, then the surface drawn unless the item is hidden.
    void EndDraw();

private:
    // The current values, found once: the properties keep their places
    // while the processor lives.
    const PropertyValue& m_visible;
    const PropertyValue& m_rgba;
    const PropertyValue& m_blendingMode;
    const PropertyValue& m_colorCombinationMode;
    const PropertyValue& m_alphaCombinationMode;
};
