/*
 * Gives a rectangle its own mapping and, before each draw, moves its vertices to follow the
 * renderer's back-buffer texel offset.
 */
#include "gpu/shapes/TexturedRectangle.h"

#include "gpu/drawing/Mapping.h"
#include "gpu/Renderer.h"

namespace GPU {

TexturedRectangle::TexturedRectangle(Renderer* owner, std::uint8_t stages, const MeshArraysConfiguration& config,
                                     const Vector2& halfSize)
    : GraphicalObject(owner), size(halfSize), textureStageCount(stages), configuration(config)
{
    mapping = CreateMapping(owner, stages);
    // Without a mapping the object still exists, and SetTexture then answers kErrMapping.
    if (mapping)
        for (std::uint8_t stage = 0; stage < stages; ++stage)
            mapping->SetAlphaOperation(stage, AlphaOperation(kAlphaSelectArg1, kAlphaArgCurrent, 0, 0));
}

TexturedRectangle::~TexturedRectangle()
{
    delete mapping;
}

void TexturedRectangle::Draw()
{
    const Vector2 offset = renderer->GetBackBufferTexelOffset();
    // Only the change is applied: going from 0.5 to 0 shifts by -0.5, and an unchanged offset
    // leaves the positions alone.
    if (offset.x != texelOffset.x || offset.y != texelOffset.y) {
        ShiftPositions(offset.x - texelOffset.x, offset.y - texelOffset.y);
        texelOffset = offset;
    }
    GraphicalObject::Draw();
}

ErrorCode TexturedRectangle::SetTexture(std::uint8_t stage, Texture* texture)
{
    return mapping ? mapping->SetTexture(stage, texture) : kErrMapping;
}

void TexturedRectangle::SetColor(const Color& color)
{
    FillColor(color);
}

} // namespace GPU
