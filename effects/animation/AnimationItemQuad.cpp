/*
 * Declares the properties of a textured rectangle with their defaults, and makes the processor
 * that draws it. The processor's constructors look these properties up by name and dereference the
 * results, so every name they use must be declared here.
 */
#include "effects/animation/AnimationItemQuad.h"

#include "effects/animation/AnimationItemQuadProcessor.h"

AnimationItemQuad::AnimationItemQuad(std::wstring itemName) : AnimationItem(std::move(itemName), KindSimpleQuad)
{
    // The defaults draw the bound texture over the whole target.
    Declare(L"Visible", PropertyBool, L"true");
    Declare(L"Pos", PropertyVector3, L"0,0,0");
    // Centred at 0,0, a size of 2 reaches from -1 to 1 on both axes.
    Declare(L"Size", PropertyVector2, L"2,2");
    DeclareRotationColorAndModes();
}

std::unique_ptr<AnimationItemProcessor> AnimationItemQuad::CreateProcessor(GPU::Renderer* renderer,
                                                                            Animation* animation)
{
    // Made first, because the processor uses its surface without a null test.
    std::unique_ptr<GPU::GPUSurface> surface = AnimationQuadItemProcessor::CreateSurface(renderer);
    if (!surface)
        return nullptr;
    return std::make_unique<AnimationItemQuadProcessor>(renderer, animation, this, std::move(surface));
}
